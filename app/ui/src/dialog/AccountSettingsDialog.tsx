import { useEffect, useRef, useState, type FormEvent } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { t } from "@/lib/texts";
import type { AccountView } from "@/lib/types";
import { cn } from "@/lib/utils";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { accountPatch, editsOf, sameEdits, type AccountEdits } from "./accountEdits";
import { AdvancedTab } from "./AdvancedTab";
import { GeneralTab } from "./GeneralTab";
import { MediaTab } from "./MediaTab";
import { NetworkTab } from "./NetworkTab";
import { useProxyForm } from "./useProxyForm";
import { useStillOpen } from "./useStillOpen";

const TABS = ["general", "network", "media", "advanced"] as const;
type Tab = (typeof TABS)[number];

function storedAccount(id: string): AccountView | undefined {
  return useViewStore.getState().accounts.find((a) => a.id === id);
}

function AccountForm({ account, onClose }: { account: AccountView; onClose(): void }) {
  // What the dialog opened with, then what it last saved: only what the user changes from it is
  // sent.
  const [saved, setSaved] = useState(() => editsOf(account));
  const [edits, setEdits] = useState(saved);
  const [tab, setTab] = useState<Tab>("general");
  const [saving, setSaving] = useState(false);
  const stillOpen = useStillOpen();
  const proxy = useProxyForm(account, stillOpen);
  const busy = useRef(false);
  // The edits on screen when the host answers, which may be newer than the ones sent.
  const latest = useRef(edits);
  latest.current = edits;
  const change = (patch: Partial<AccountEdits>) => setEdits((e) => ({ ...e, ...patch }));
  const select = (name: Tab) => {
    // The network tab is built anew each time it is shown; a proxy save on its way stays.
    if (name === "network" && tab !== "network") proxy.show();
    setTab(name);
  };

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (busy.current) return;
    const now = storedAccount(account.id);
    if (now === undefined) return onClose();
    const sent = edits;
    const patch = accountPatch(now, sent, saved);
    if (Object.keys(patch).length === 0) return onClose();
    busy.current = true;
    setSaving(true);
    const accepted = await sendCommand({ type: "updateAccount", id: account.id, patch });
    busy.current = false;
    // Closed meanwhile: the answer is for a form that is gone, not for a dialog opened since.
    if (!stillOpen()) return;
    setSaving(false);
    if (!accepted) return;
    // Edits typed while the host was answering were not sent: the dialog stays open with them.
    if (sameEdits(latest.current, sent)) onClose();
    else setSaved(sent);
  };

  return (
    <form onSubmit={(e) => void save(e)} className="flex min-w-0 flex-col gap-4">
      <DialogHeader>
        <DialogTitle>{t.accountSettings.title}</DialogTitle>
      </DialogHeader>
      <div role="tablist" className="flex gap-1 border-b">
        {TABS.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            id={"account-tab-" + name}
            aria-selected={tab === name}
            aria-controls="account-tab-panel"
            onClick={() => select(name)}
            className={cn(
              "-mb-px border-b-2 px-3 py-2 text-sm font-medium outline-none transition-colors focus-visible:ring-[3px] focus-visible:ring-ring/50",
              tab === name
                ? "border-primary text-foreground"
                : "border-transparent text-muted-foreground hover:text-foreground",
            )}
          >
            {t.accountSettings.tabs[name]}
          </button>
        ))}
      </div>
      <div
        id="account-tab-panel"
        role="tabpanel"
        aria-labelledby={"account-tab-" + tab}
        className="max-h-[55vh] min-h-64 overflow-y-auto px-0.5 py-1"
      >
        {tab === "general" && <GeneralTab edits={edits} onChange={change} />}
        {tab === "network" && <NetworkTab account={account} proxy={proxy} />}
        {tab === "media" && <MediaTab value={edits.media} onChange={(media) => change({ media })} />}
        {tab === "advanced" && <AdvancedTab edits={edits} onChange={change} />}
      </div>
      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          {t.accountSettings.cancel}
        </Button>
        <Button type="submit" disabled={saving}>
          {t.accountSettings.save}
        </Button>
      </DialogFooter>
    </form>
  );
}

export interface AccountSettingsDialogProps {
  id: string | null;
  onClose: () => void;
}

/** Edits one account; open exactly while an account with `id` is in the store. */
export function AccountSettingsDialog({ id, onClose }: AccountSettingsDialogProps) {
  const account = useViewStore((s) => (id === null ? undefined : s.accounts.find((a) => a.id === id)));
  const gone = id !== null && account === undefined;

  // Deleted for good while the dialog was open: it closes by itself.
  useEffect(() => {
    if (gone) onClose();
  }, [gone, onClose]);

  return (
    <Dialog open={account !== undefined} onOpenChange={(open) => !open && onClose()}>
      {account !== undefined && (
        <DialogContent
          aria-describedby={undefined}
          className="sm:max-w-xl"
          // The name field, not the first tab, takes the focus when the dialog opens.
          onOpenAutoFocus={(e) => {
            const content = e.currentTarget;
            const name = content instanceof Element && content.querySelector("[data-autofocus]");
            if (name instanceof HTMLElement) {
              e.preventDefault();
              name.focus();
            }
          }}
        >
          <AccountForm key={account.id} account={account} onClose={onClose} />
        </DialogContent>
      )}
    </Dialog>
  );
}
