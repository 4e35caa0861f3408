// Times of the notification pause. The pause is reckoned in Vietnam's time, whatever zone the
// machine is set to.

const MINUTE_MS = 60_000;
const DAY_MINUTES = 1440;
/** UTC+7, which has no daylight saving. */
const OFFSET_MINUTES = 420;
/** The pause "until tomorrow" ends at 08:00. */
const WAKE_MINUTE = 480;

/** Whole minutes from `now` (ms since the epoch) until 08:00 of the next day at UTC+7. */
export function minutesUntilTomorrow(now: number): number {
  const minuteOfDay = (((Math.floor(now / MINUTE_MS) + OFFSET_MINUTES) % DAY_MINUTES) + DAY_MINUTES) % DAY_MINUTES;
  return DAY_MINUTES - minuteOfDay + WAKE_MINUTE;
}

const timeOfDay = new Intl.DateTimeFormat("vi-VN", {
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
  timeZone: "Asia/Ho_Chi_Minh",
});

/** "14:05": the time of day of `ms` in Vietnam, 24-hour clock, no date. */
export function timeOfDayText(ms: number): string {
  return timeOfDay.format(ms);
}
