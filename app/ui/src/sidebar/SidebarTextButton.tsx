import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

export interface SidebarTextButtonProps {
  onClick(): void;
  active?: boolean;
  icon: ReactNode;
  children: ReactNode;
}

/** A full-width button at the bottom of the full sidebar. */
export function SidebarTextButton({ onClick, active = false, icon, children }: SidebarTextButtonProps) {
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      data-active={active || undefined}
      onClick={onClick}
      className={cn(
        "flex h-10 w-full items-center gap-2.5 rounded-xl px-3 text-sm text-muted-foreground outline-none",
        "hover:bg-row-hover hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring",
        active && "bg-row-active text-foreground hover:bg-row-active",
      )}
    >
      {icon}
      <span className="min-w-0 truncate">{children}</span>
    </button>
  );
}
