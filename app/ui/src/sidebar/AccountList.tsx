import {
  closestCenter,
  DndContext,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type Modifier,
} from "@dnd-kit/core";
import { arrayMove, SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useState } from "react";
import { AccountSettingsDialog } from "@/dialog/AccountSettingsDialog";
import type { AccountView } from "@/lib/types";
import { cn } from "@/lib/utils";
import { openAccount, sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { mergeReorder } from "./accountHelpers";
import { AccountRow } from "./AccountRow";

/** The order shown between a drop and the host's answer, valid only for the list it was made for. */
interface Optimistic {
  base: AccountView[];
  ids: string[];
}

// The label of the list's landmark; it names the region for screen readers only.
const LIST_LABEL = "Tài khoản";

const verticalOnly: Modifier = ({ transform }) => ({ ...transform, x: 0 });
const MODIFIERS = [verticalOnly];
// Drags are by pointer only; nothing is announced in a language the page does not speak.
const ACCESSIBILITY = {
  announcements: {
    onDragStart: () => undefined,
    onDragMove: () => undefined,
    onDragOver: () => undefined,
    onDragEnd: () => undefined,
    onDragCancel: () => undefined,
  },
  screenReaderInstructions: { draggable: "" },
};

export function shownOrder(accounts: AccountView[], optimistic: Optimistic | null): AccountView[] {
  if (optimistic === null || optimistic.base !== accounts) return accounts;
  const position = new Map(optimistic.ids.map((id, i) => [id, i]));
  return [...accounts].sort(
    (a, b) => (position.get(a.id) ?? Infinity) - (position.get(b.id) ?? Infinity),
  );
}

export interface AccountListProps {
  accounts: AccountView[];
  compact: boolean;
}

/** The accounts in their order, sortable by dragging, with the settings dialog of one of them. */
export function AccountList({ accounts, compact }: AccountListProps) {
  const [optimistic, setOptimistic] = useState<Optimistic | null>(null);
  const [settingsId, setSettingsId] = useState<string | null>(null);
  const active = useViewStore((s) => s.sessions.active);
  const phases = useViewStore((s) => s.sessions.phases);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));

  const shown = shownOrder(accounts, optimistic);

  const onDragEnd = ({ active: dragged, over }: DragEndEvent) => {
    if (over === null || over.id === dragged.id) return;
    const ids = shown.map((a) => a.id);
    const from = ids.indexOf(String(dragged.id));
    const to = ids.indexOf(String(over.id));
    if (from < 0 || to < 0) return;
    const order: Optimistic = { base: accounts, ids: arrayMove(ids, from, to) };
    setOptimistic(order);
    const all = useViewStore.getState().accounts.map((a) => a.id);
    void sendCommand({ type: "reorderAccounts", ids: mergeReorder(all, order.ids) }).then((ok) => {
      // Only this drop's order falls back; a later drop keeps its own.
      if (!ok) setOptimistic((current) => (current === order ? null : current));
    });
  };

  return (
    <nav aria-label={LIST_LABEL}>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        modifiers={MODIFIERS}
        accessibility={ACCESSIBILITY}
        onDragEnd={onDragEnd}
      >
        <SortableContext items={shown.map((a) => a.id)} strategy={verticalListSortingStrategy}>
          <div className={cn("flex flex-col", compact ? "items-center gap-1.5" : "gap-0.5")}>
            {shown.map((account) => (
              <AccountRow
                key={account.id}
                account={account}
                compact={compact}
                phase={phases[account.id]}
                active={active === account.id}
                onOpen={() => void openAccount(account.id)}
                onSettings={() => setSettingsId(account.id)}
                onReload={() => void sendCommand({ type: "reload", id: account.id })}
                onTrash={() => void sendCommand({ type: "trashAccount", id: account.id })}
              />
            ))}
          </div>
        </SortableContext>
      </DndContext>
      <AccountSettingsDialog id={settingsId} onClose={() => setSettingsId(null)} />
    </nav>
  );
}
