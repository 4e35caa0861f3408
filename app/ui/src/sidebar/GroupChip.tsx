import { cn } from "@/lib/utils";
import { UnreadBadge } from "./UnreadBadge";

export interface GroupChipProps {
  label: string;
  unread: number;
  active: boolean;
  onClick(): void;
}

export function GroupChip({ label, unread, active, onClick }: GroupChipProps) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={cn(
        "flex h-7 max-w-full items-center gap-1.5 rounded-full border px-3 text-xs font-medium outline-none focus-visible:ring-2 focus-visible:ring-ring",
        active
          ? "border-transparent bg-primary text-primary-foreground"
          : "text-muted-foreground hover:bg-row-hover hover:text-foreground",
      )}
    >
      <span className="min-w-0 truncate">{label}</span>
      <UnreadBadge count={unread} />
    </button>
  );
}
