import { WithTooltip } from "@/components/ui/tooltip";
import { t } from "@/lib/texts";
import { cn } from "@/lib/utils";

/** The option after `group` in [all, ...groups], wrapping from the last group back to all. */
export function nextGroup(groups: readonly string[], group: string | null): string | null {
  const options: (string | null)[] = [null, ...groups];
  const at = Math.max(0, options.indexOf(group));
  return options[(at + 1) % options.length] ?? null;
}

export interface GroupCycleButtonProps {
  groups: string[];
  /** The effective group, null for all. */
  group: string | null;
  onSelect(group: string | null): void;
}

/** The group filter of the slim sidebar: each click moves to the next group. */
export function GroupCycleButton({ groups, group, onSelect }: GroupCycleButtonProps) {
  const label = t.sidebar.groupCycle(group);
  return (
    <WithTooltip label={label}>
      <button
        type="button"
        aria-label={label}
        onClick={() => onSelect(nextGroup(groups, group))}
        className={cn(
          "mb-1.5 flex h-7 min-w-11 shrink-0 items-center justify-center rounded-full border px-2 text-[11px] font-semibold outline-none focus-visible:ring-2 focus-visible:ring-ring",
          group === null
            ? "text-muted-foreground hover:bg-row-hover"
            : "border-transparent bg-primary text-primary-foreground",
        )}
      >
        {group === null ? t.sidebar.allGroups : group.slice(0, 4)}
      </button>
    </WithTooltip>
  );
}
