import { DownloadIcon, FolderOpenIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { SettingsRow, SettingsSection } from "./SettingsSection";

const texts = t.settings.about;

export function AboutSettings() {
  const version = useViewStore((s) => s.settings.version);
  return (
    <SettingsSection title={texts.title}>
      <SettingsRow title={texts.version}>
        <span className="text-sm text-muted-foreground tabular-nums">{version}</span>
      </SettingsRow>
      <SettingsRow title={texts.logs}>
        <Button variant="outline" size="sm" onClick={() => void sendCommand({ type: "openLogFolder" })}>
          <FolderOpenIcon />
          {texts.openLogs}
        </Button>
        {/* The archive's path comes back later as a notice, shown as a toast. */}
        <Button variant="outline" size="sm" onClick={() => void sendCommand({ type: "exportLogs" })}>
          <DownloadIcon />
          {texts.exportLogs}
        </Button>
      </SettingsRow>
    </SettingsSection>
  );
}
