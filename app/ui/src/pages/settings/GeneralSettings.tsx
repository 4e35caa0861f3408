import { NativeSelect } from "@/components/ui/native-select";
import { Switch } from "@/components/ui/switch";
import { t } from "@/lib/texts";
import type { SidebarMode } from "@/lib/types";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { MaxAwakeInput } from "./MaxAwakeInput";
import { SettingsRow, SettingsSection } from "./SettingsSection";
import { ShortcutRecorder } from "./ShortcutRecorder";

const texts = t.settings.general;

export function GeneralSettings() {
  const settings = useViewStore((s) => s.settings);
  return (
    <SettingsSection title={texts.title}>
      <SettingsRow title={texts.sidebar} controlId="sidebar-mode">
        <NativeSelect
          id="sidebar-mode"
          value={settings.sidebar}
          onChange={(e) =>
            void sendCommand({ type: "setSidebar", mode: e.target.value as SidebarMode })
          }
        >
          <option value="slim">{texts.sidebarSlim}</option>
          <option value="full">{texts.sidebarFull}</option>
        </NativeSelect>
      </SettingsRow>
      <SettingsRow title={texts.launchAtLogin} controlId="launch-at-login">
        <Switch
          id="launch-at-login"
          checked={settings.launchAtLogin}
          onCheckedChange={(launchAtLogin) =>
            void sendCommand({ type: "updateSettings", patch: { launchAtLogin } })
          }
        />
      </SettingsRow>
      <SettingsRow title={texts.startHidden} hint={texts.startHiddenHint} controlId="start-hidden">
        <Switch
          id="start-hidden"
          checked={settings.startHidden}
          disabled={!settings.launchAtLogin}
          onCheckedChange={(startHidden) =>
            void sendCommand({ type: "updateSettings", patch: { startHidden } })
          }
        />
      </SettingsRow>
      <SettingsRow title={texts.shortcut}>
        <ShortcutRecorder value={settings.globalShortcut} />
      </SettingsRow>
      <SettingsRow title={texts.maxAwake} hint={texts.maxAwakeHint} controlId="max-awake">
        <MaxAwakeInput key={settings.maxAwake ?? 0} value={settings.maxAwake} />
      </SettingsRow>
    </SettingsSection>
  );
}
