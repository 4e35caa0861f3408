import { CommandPalette } from "@/overlays/CommandPalette";
import { LockScreen } from "@/overlays/LockScreen";
import { useMenuActions } from "@/overlays/useMenuActions";
import { Sidebar } from "@/sidebar/Sidebar";
import { MainArea } from "./MainArea";
import { PageSwitcher } from "./PageSwitcher";

export function Layout() {
  useMenuActions();
  return (
    <div className="flex h-full">
      <Sidebar />
      <MainArea>
        <PageSwitcher />
      </MainArea>
      <CommandPalette />
      <LockScreen />
    </div>
  );
}
