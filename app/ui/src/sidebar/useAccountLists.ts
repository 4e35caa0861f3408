// The account lists the views show, derived from the view store and the group filter.

import { useMemo } from "react";
import type { AccountView } from "@/lib/types";
import { useUiStore } from "@/state/uiStore";
import { useViewStore } from "@/state/viewStore";
import { filterByGroup, groupsOf } from "./accountHelpers";

export interface AccountLists {
  /** Accounts not in the trash, in store order. */
  visible: AccountView[];
  /** Accounts in the trash, in store order. */
  trashed: AccountView[];
}

export function useAccountLists(): AccountLists {
  const accounts = useViewStore((s) => s.accounts);
  return useMemo(() => {
    const visible: AccountView[] = [];
    const trashed: AccountView[] = [];
    for (const a of accounts) (a.trashedAt === null ? visible : trashed).push(a);
    return { visible, trashed };
  }, [accounts]);
}

export interface GroupFilter {
  groups: string[];
  /** The selected group while some visible account carries it, else null (shown as all). */
  group: string | null;
  filtered: AccountView[];
  setGroup(group: string | null): void;
}

export function useGroupFilter(visible: AccountView[]): GroupFilter {
  const selected = useUiStore((s) => s.group);
  const setGroup = useUiStore((s) => s.setGroup);
  return useMemo(() => {
    const groups = groupsOf(visible);
    // A stale selection shows as all without being cleared, so it comes back with its group.
    const group = selected !== null && groups.includes(selected) ? selected : null;
    return { groups, group, filtered: filterByGroup(visible, group), setGroup };
  }, [visible, selected, setGroup]);
}
