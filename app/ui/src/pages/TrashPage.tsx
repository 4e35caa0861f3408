import { useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/lib/texts";
import { findRecipe } from "@/sidebar/accountHelpers";
import { useAccountLists } from "@/sidebar/useAccountLists";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { PageColumn, PageTitle } from "./PageColumn";
import { ConfirmDialog } from "./trash/ConfirmDialog";
import { TrashRow } from "./trash/TrashRow";

/**
 * `value` while `open`; once closed, the last value it had while open. A confirmation fades out
 * after its action, and the host's answer (the account gone, the trash empty) must not change the
 * text the user is still reading.
 */
function useHeldWhenClosed<T>(open: boolean, value: T): T {
  const held = useRef(value);
  if (open) held.current = value;
  return held.current;
}

export function TrashPage() {
  const { trashed } = useAccountLists();
  const accounts = useViewStore((s) => s.accounts);
  const recipes = useViewStore((s) => s.catalog.recipes);
  const [purgeId, setPurgeId] = useState<string | null>(null);
  const [emptyOpen, setEmptyOpen] = useState(false);
  const purgeName = useHeldWhenClosed(
    purgeId !== null,
    accounts.find((a) => a.id === purgeId)?.name ?? "",
  );
  const emptyCount = useHeldWhenClosed(emptyOpen, trashed.length);

  return (
    <PageColumn>
      <div className="flex items-start justify-between gap-4">
        <div>
          <PageTitle>{t.trash.title}</PageTitle>
          <p className="mt-2 text-[15px] text-muted-foreground">{t.trash.note}</p>
        </div>
        {trashed.length > 0 && (
          <Button variant="outline" onClick={() => setEmptyOpen(true)}>
            {t.trash.emptyAll}
          </Button>
        )}
      </div>
      {trashed.length === 0 ? (
        <p className="mt-10 text-center text-muted-foreground">{t.trash.empty}</p>
      ) : (
        <ul className="mt-6 flex flex-col gap-2">
          {trashed.map((account) => (
            <TrashRow
              key={account.id}
              account={account}
              recipe={findRecipe(recipes, account.recipe)}
              onPurge={() => setPurgeId(account.id)}
            />
          ))}
        </ul>
      )}
      <ConfirmDialog
        open={purgeId !== null}
        onOpenChange={(open) => {
          if (!open) setPurgeId(null);
        }}
        title={t.trash.purgeTitle}
        text={t.trash.purgeBody(purgeName)}
        confirmLabel={t.trash.purge}
        cancelLabel={t.trash.cancel}
        destructive
        onConfirm={() => {
          if (purgeId !== null) void sendCommand({ type: "purgeAccount", id: purgeId });
        }}
      />
      <ConfirmDialog
        open={emptyOpen}
        onOpenChange={setEmptyOpen}
        title={t.trash.emptyAllTitle}
        text={t.trash.emptyAllBody(emptyCount)}
        confirmLabel={t.trash.emptyAll}
        cancelLabel={t.trash.cancel}
        destructive
        onConfirm={() => void sendCommand({ type: "emptyTrash" })}
      />
    </PageColumn>
  );
}
