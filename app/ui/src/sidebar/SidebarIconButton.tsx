import type { ReactNode } from "react";
import { WithTooltip } from "@/components/ui/tooltip";
import { sidebarButtonLook } from "./sidebarButtonLook";

export interface SidebarIconButtonProps {
  /** Both the tooltip and the accessible name. */
  label: string;
  onClick(): void;
  active?: boolean;
  icon: ReactNode;
}

/** A square icon button of the slim sidebar. */
export function SidebarIconButton({ label, onClick, active = false, icon }: SidebarIconButtonProps) {
  return (
    <WithTooltip label={label}>
      <button
        type="button"
        aria-label={label}
        aria-current={active ? "page" : undefined}
        data-active={active || undefined}
        onClick={onClick}
        className={sidebarButtonLook(active, "flex size-11 shrink-0 items-center justify-center")}
      >
        {icon}
      </button>
    </WithTooltip>
  );
}
