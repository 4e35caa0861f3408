import type { ReactNode } from "react";
import { WithTooltip } from "@/components/ui/tooltip";
import { cn } from "@/lib/utils";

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
        className={cn(
          "flex size-11 shrink-0 items-center justify-center rounded-xl text-muted-foreground outline-none",
          "hover:bg-row-hover hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring",
          active && "bg-row-active text-foreground hover:bg-row-active",
        )}
      >
        {icon}
      </button>
    </WithTooltip>
  );
}
