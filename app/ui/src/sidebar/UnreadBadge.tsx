import { cn } from "@/lib/utils";

export interface UnreadBadgeProps {
  count: number;
  className?: string;
}

/** The count as the badge writes it, or null when there is no badge. */
export function unreadText(count: number): string | null {
  if (!(count > 0)) return null;
  return count > 99 ? "99+" : String(count);
}

/** The unread count as a pill; nothing for zero. */
export function UnreadBadge({ count, className }: UnreadBadgeProps) {
  const text = unreadText(count);
  if (text === null) return null;
  return (
    <span
      data-slot="unread-badge"
      className={cn(
        "inline-flex h-5 min-w-5 shrink-0 items-center justify-center rounded-full bg-destructive px-1.5 text-[11px] leading-none font-semibold text-white tabular-nums",
        className,
      )}
    >
      {text}
    </span>
  );
}
