import type { ReactNode } from "react";
import { sidebarButtonLook } from "./sidebarButtonLook";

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
      className={sidebarButtonLook(active, "flex h-10 w-full items-center gap-2.5 px-3 text-sm")}
    >
      {icon}
      <span className="min-w-0 truncate">{children}</span>
    </button>
  );
}
