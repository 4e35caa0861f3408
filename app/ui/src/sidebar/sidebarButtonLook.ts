import { cn } from "@/lib/utils";

/** The look the sidebar's page buttons share: muted, row colours on hover and while highlighted. */
export function sidebarButtonLook(active: boolean, shape: string): string {
  return cn(
    shape,
    "rounded-xl text-muted-foreground outline-none hover:bg-row-hover hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring",
    active && "bg-row-active text-foreground hover:bg-row-active",
  );
}
