import { PanelLeftCloseIcon, PanelLeftOpenIcon, PlusIcon, SettingsIcon, Trash2Icon } from "lucide-react";
import { Logo } from "@/components/Logo";
import { Button } from "@/components/ui/button";
import { Kbd } from "@/components/ui/kbd";
import { WithTooltip } from "@/components/ui/tooltip";
import { t } from "@/lib/texts";
import { cn } from "@/lib/utils";
import { goToPage, toggleSidebarMode } from "@/state/actions";
import { useUiStore } from "@/state/uiStore";
import { useViewStore } from "@/state/viewStore";
import { AccountList } from "./AccountList";
import { GroupChips } from "./GroupChips";
import { GroupCycleButton } from "./GroupCycleButton";
import { SidebarIconButton } from "./SidebarIconButton";
import { SidebarTextButton } from "./SidebarTextButton";
import { useAccountLists, useGroupFilter } from "./useAccountLists";

// Areas that move the window when dragged carry this attribute; the desktop shell acts on it.
const DRAG_REGION = { "data-drag-region": "" };

function LogoButton({ compact }: { compact: boolean }) {
  return (
    <WithTooltip label={t.sidebar.home}>
      <button
        type="button"
        aria-label={t.sidebar.home}
        onClick={() => void goToPage("home")}
        className={cn(
          "flex shrink-0 items-center outline-none hover:opacity-80 focus-visible:ring-2 focus-visible:ring-ring",
          compact ? "mb-3 rounded-xl" : "self-start rounded-lg",
        )}
      >
        <Logo mark={compact} />
      </button>
    </WithTooltip>
  );
}

/** The left column: accounts, group filter and the ways to the pages. */
export function Sidebar() {
  const { visible, trashed } = useAccountLists();
  const { groups, group, filtered, setGroup } = useGroupFilter(visible);
  const mode = useViewStore((s) => s.settings.sidebar);
  const noAccountShown = useViewStore((s) => s.sessions.active === null);
  const page = useUiStore((s) => s.page);
  // The page buttons light up only while the page is what the main area shows.
  const onAdd = noAccountShown && page === "add";
  const onTrash = noAccountShown && page === "trash";
  const onSettings = noAccountShown && page === "settings";
  const trashLabel = t.sidebar.trash(trashed.length);

  if (mode === "slim") {
    return (
      <aside
        data-slot="sidebar"
        data-mode="slim"
        className="flex h-full w-[76px] shrink-0 flex-col items-center border-r border-sidebar-border bg-sidebar-glass"
      >
        <div {...DRAG_REGION} className="h-[52px] w-full shrink-0" />
        <LogoButton compact />
        <div className="flex min-h-0 w-full flex-1 flex-col items-center overflow-y-auto pb-2">
          {groups.length > 0 && <GroupCycleButton groups={groups} group={group} onSelect={setGroup} />}
          <AccountList key="slim" accounts={filtered} compact />
          <div className="mt-1.5">
            <SidebarIconButton
              label={t.sidebar.add + " (Ctrl+N)"}
              onClick={() => void goToPage("add")}
              active={onAdd}
              icon={<PlusIcon className="size-5" />}
            />
          </div>
        </div>
        <div className="flex w-full shrink-0 flex-col items-center gap-1 border-t border-sidebar-border py-2">
          {trashed.length > 0 && (
            <SidebarIconButton
              label={trashLabel}
              onClick={() => void goToPage("trash")}
              active={onTrash}
              icon={<Trash2Icon className="size-[18px]" />}
            />
          )}
          <SidebarIconButton
            label={t.sidebar.settings}
            onClick={() => void goToPage("settings")}
            active={onSettings}
            icon={<SettingsIcon className="size-[18px]" />}
          />
          <SidebarIconButton
            label={t.menu.expandSidebar + " (Ctrl+\\)"}
            onClick={() => void toggleSidebarMode()}
            icon={<PanelLeftOpenIcon className="size-[18px]" />}
          />
        </div>
      </aside>
    );
  }

  return (
    <aside
      data-slot="sidebar"
      data-mode="full"
      className="flex h-full w-[260px] shrink-0 flex-col border-r border-sidebar-border bg-sidebar-glass"
    >
      <div {...DRAG_REGION} className="flex h-[52px] shrink-0 items-center justify-end pr-2 pl-[78px]">
        <SidebarIconButton
          label={t.menu.collapseSidebar + " (Ctrl+\\)"}
          onClick={() => void toggleSidebarMode()}
          icon={<PanelLeftCloseIcon className="size-[18px]" />}
        />
      </div>
      <div className="flex shrink-0 flex-col px-3 pb-3">
        <LogoButton compact={false} />
        <Button
          onClick={() => void goToPage("add")}
          className="mt-3 h-11 w-full justify-start gap-2 rounded-xl text-sm"
        >
          <PlusIcon className="size-5" />
          <span className="flex-1 text-left">{t.sidebar.add}</span>
          <Kbd className="bg-white/20">Ctrl+N</Kbd>
        </Button>
      </div>
      {groups.length > 0 && (
        <GroupChips groups={groups} group={group} visible={visible} onSelect={setGroup} />
      )}
      <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
        <AccountList key="full" accounts={filtered} compact={false} />
      </div>
      <div className="flex shrink-0 flex-col border-t border-sidebar-border p-2">
        {trashed.length > 0 && (
          <SidebarTextButton
            onClick={() => void goToPage("trash")}
            active={onTrash}
            icon={<Trash2Icon className="size-4" />}
          >
            {trashLabel}
          </SidebarTextButton>
        )}
        <SidebarTextButton
          onClick={() => void goToPage("settings")}
          active={onSettings}
          icon={<SettingsIcon className="size-4" />}
        >
          {t.sidebar.settings}
        </SidebarTextButton>
      </div>
    </aside>
  );
}
