import { LockIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { NativeSelect } from "@/components/ui/native-select";
import { Switch } from "@/components/ui/switch";
import { t } from "@/lib/texts";
import type { LockSettings } from "@/lib/types";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { SettingsRow, SettingsSection } from "./SettingsSection";

const texts = t.settings.security;

const IDLE_CHOICES = [5, 15, 30, 60];

export function SecuritySettings() {
  const lock = useViewStore((s) => s.security.settings);
  // The host takes the whole lock record: send the stored one with the one field changed.
  const change = (patch: Partial<LockSettings>) =>
    void sendCommand({ type: "setLock", lock: { ...lock, ...patch } });
  const idle = lock.idleMinutes;
  // A stored time outside the choices (an older or hand-edited state) is still shown as it is.
  const choices =
    idle === null || IDLE_CHOICES.includes(idle) ? IDLE_CHOICES : [...IDLE_CHOICES, idle];

  return (
    <SettingsSection title={texts.title}>
      <SettingsRow title={texts.lockEnabled} hint={texts.lockHint} controlId="lock-enabled">
        {lock.enabled && (
          <Button variant="outline" size="sm" onClick={() => void sendCommand({ type: "lock" })}>
            <LockIcon />
            {texts.lockNow}
          </Button>
        )}
        <Switch
          id="lock-enabled"
          checked={lock.enabled}
          onCheckedChange={(enabled) => change({ enabled })}
        />
      </SettingsRow>
      <SettingsRow title={texts.idle} controlId="lock-idle">
        <NativeSelect
          id="lock-idle"
          disabled={!lock.enabled}
          value={idle === null ? "" : String(idle)}
          onChange={(e) =>
            change({ idleMinutes: e.target.value === "" ? null : Number(e.target.value) })
          }
        >
          {choices.map((m) => (
            <option key={m} value={String(m)}>
              {texts.idleMinutes(m)}
            </option>
          ))}
          <option value="">{texts.idleNever}</option>
        </NativeSelect>
      </SettingsRow>
      <SettingsRow title={texts.onScreenLock} controlId="lock-on-screen-lock">
        <Switch
          id="lock-on-screen-lock"
          checked={lock.onScreenLock}
          disabled={!lock.enabled}
          onCheckedChange={(onScreenLock) => change({ onScreenLock })}
        />
      </SettingsRow>
    </SettingsSection>
  );
}
