import { t } from "@/lib/texts";
import { PageColumn, PageTitle } from "./PageColumn";
import { AboutSettings } from "./settings/AboutSettings";
import { GeneralSettings } from "./settings/GeneralSettings";
import { NotificationSettings } from "./settings/NotificationSettings";
import { SecuritySettings } from "./settings/SecuritySettings";

/** Every switch and choice here shows the host's value; a change waits for the host's new view. */
export function SettingsPage() {
  return (
    <PageColumn>
      <PageTitle>{t.settings.title}</PageTitle>
      <GeneralSettings />
      <NotificationSettings />
      <SecuritySettings />
      <AboutSettings />
    </PageColumn>
  );
}
