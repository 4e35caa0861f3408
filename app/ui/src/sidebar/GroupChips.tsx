import type { AccountView } from "@/lib/types";
import { t } from "@/lib/texts";
import { useViewStore } from "@/state/viewStore";
import { groupUnread } from "./accountHelpers";
import { GroupChip } from "./GroupChip";

export interface GroupChipsProps {
  groups: string[];
  /** The effective group, null for all. */
  group: string | null;
  /** All visible accounts: the sums do not follow the filter. */
  visible: AccountView[];
  onSelect(group: string | null): void;
}

/** The group filter of the full sidebar. */
export function GroupChips({ groups, group, visible, onSelect }: GroupChipsProps) {
  const counts = useViewStore((s) => s.unread.counts);
  return (
    <div role="group" aria-label={t.sidebar.groups} className="flex flex-wrap gap-1.5 px-3 pb-2">
      <GroupChip
        label={t.sidebar.allGroups}
        unread={groupUnread(visible, counts, null)}
        active={group === null}
        onClick={() => onSelect(null)}
      />
      {groups.map((name) => (
        <GroupChip
          key={name}
          label={name}
          unread={groupUnread(visible, counts, name)}
          active={group === name}
          onClick={() => onSelect(name)}
        />
      ))}
    </div>
  );
}
