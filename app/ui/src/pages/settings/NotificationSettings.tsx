import { Switch } from "@/components/ui/switch";
import { t } from "@/lib/texts";
import type { QuietHours } from "@/lib/types";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { PauseControls } from "./PauseControls";
import { SettingsRow, SettingsSection } from "./SettingsSection";
import { TimeInput } from "./TimeInput";
import { useClock } from "./useClock";

const texts = t.settings.notifications;

/** 22:00 to 07:00, the quiet hours a user gets on turning them on. */
const DEFAULT_QUIET: QuietHours = { start: 1320, end: 420 };

const setQuiet = (quiet: QuietHours | null) => void sendCommand({ type: "setQuietHours", quiet });

export function NotificationSettings() {
  const notifications = useViewStore((s) => s.notifications);
  const now = useClock();
  const { quiet } = notifications;
  return (
    <SettingsSection title={texts.title}>
      <SettingsRow title={texts.pause}>
        <PauseControls pausedUntil={notifications.pausedUntil} now={now} />
      </SettingsRow>
      <SettingsRow title={texts.quiet} hint={texts.quietHint} controlId="quiet-hours">
        {quiet !== null && (
          <>
            <TimeInput
              label={texts.quietFrom}
              value={quiet.start}
              onChange={(start) => setQuiet({ ...quiet, start })}
            />
            <span className="text-sm text-muted-foreground">{texts.quietTo}</span>
            <TimeInput
              label={texts.quietTo}
              value={quiet.end}
              onChange={(end) => setQuiet({ ...quiet, end })}
            />
          </>
        )}
        <Switch
          id="quiet-hours"
          checked={quiet !== null}
          onCheckedChange={(on) => setQuiet(on ? DEFAULT_QUIET : null)}
        />
      </SettingsRow>
      <SettingsRow title={texts.hideContent} controlId="hide-content">
        <Switch
          id="hide-content"
          checked={notifications.hideContent}
          onCheckedChange={(hide) => void sendCommand({ type: "setHideContent", hide })}
        />
      </SettingsRow>
    </SettingsSection>
  );
}
