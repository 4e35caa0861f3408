import { describe, expect, it } from "vitest";
import { minutesUntilTomorrow, timeOfDayText } from "./pauseTime";

/** ms of a wall-clock time at UTC+7. */
const at7 = (day: number, hour: number, minute: number, second = 0) =>
  Date.UTC(2026, 2, day, hour - 7, minute, second);

describe("minutesUntilTomorrow", () => {
  it.each([
    [at7(10, 23, 59), 481],
    [at7(10, 23, 59, 59), 481],
    [at7(11, 0, 0), 1920],
    [at7(11, 7, 0), 1500],
    [at7(11, 8, 0), 1440],
    [at7(11, 12, 30), 1170],
    [0, 1440 - 420 + 480],
  ])("at %d gives %d", (now, minutes) => {
    expect(minutesUntilTomorrow(now)).toBe(minutes);
  });

  it("always ends at 08:00 of the next day at UTC+7", () => {
    for (let now = at7(1, 0, 0); now < at7(2, 0, 0); now += 17 * 60_000) {
      const end = Math.floor(now / 60_000) * 60_000 + minutesUntilTomorrow(now) * 60_000;
      expect(timeOfDayText(end)).toBe("08:00");
      expect(end - now).toBeGreaterThan(8 * 3600_000);
      expect(end - now).toBeLessThanOrEqual(32 * 3600_000);
    }
  });
});

describe("timeOfDayText", () => {
  it("writes the time in Vietnam whatever the machine's zone", () => {
    expect(timeOfDayText(at7(10, 14, 5))).toBe("14:05");
    expect(timeOfDayText(at7(10, 0, 0))).toBe("00:00");
  });
});
