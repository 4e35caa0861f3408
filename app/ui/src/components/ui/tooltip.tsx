import { Slot } from "radix-ui";
import type { ReactNode } from "react";

export interface WithTooltipProps {
  /** The text shown; nothing is added when it is empty. */
  label: string;
  /** One element that takes a title attribute. */
  children: ReactNode;
}

/**
 * Puts a tooltip on its one child element. The account web views lie above this page, so a
 * tooltip drawn in the page next to the sidebar or under the find bar would be hidden behind the
 * shown account; the web view's own tooltip is a window of the desktop and shows over them.
 */
export function WithTooltip({ label, children }: WithTooltipProps) {
  // Always the same wrapper, so a tooltip that comes and goes keeps the element (and its focus).
  return <Slot.Root title={label === "" ? undefined : label}>{children}</Slot.Root>;
}
