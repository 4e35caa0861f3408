import { Button } from "@/components/ui/button";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";
import { minutesUntilTomorrow, timeOfDayText } from "./pauseTime";

const texts = t.settings.notifications;

const pause = (minutes: number | null) => void sendCommand({ type: "pauseNotifications", minutes });

export interface PauseControlsProps {
  /** When the pause ends (ms), or null. */
  pausedUntil: number | null;
  /** The section's clock (ms); a pause that ended before it shows as none. */
  now: number;
}

export function PauseControls({ pausedUntil, now }: PauseControlsProps) {
  if (pausedUntil !== null && pausedUntil > now) {
    return (
      <>
        <span className="text-sm text-muted-foreground">
          {texts.pausedUntil(timeOfDayText(pausedUntil))}
        </span>
        <Button variant="outline" size="sm" onClick={() => pause(null)}>
          {texts.resume}
        </Button>
      </>
    );
  }
  return (
    <>
      <Button variant="outline" size="sm" onClick={() => pause(60)}>
        {texts.pause1h}
      </Button>
      <Button variant="outline" size="sm" onClick={() => pause(480)}>
        {texts.pause8h}
      </Button>
      <Button variant="outline" size="sm" onClick={() => pause(minutesUntilTomorrow(Date.now()))}>
        {texts.pauseTomorrow}
      </Button>
    </>
  );
}
