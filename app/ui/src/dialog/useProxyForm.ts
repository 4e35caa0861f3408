// The network tab's fields, the proxy they hold as saved and a save on its way, kept by the dialog
// while the tab comes and goes.

import { useRef, useState } from "react";
import type { AccountView } from "@/lib/types";
import { sendCommand } from "@/state/actions";
import {
  proxyChanged,
  proxyEditsOf,
  proxyFormOf,
  proxyInputOf,
  proxySaved,
  proxyShown,
  proxyStored,
  type ProxyEdits,
  type ProxyForm,
} from "./proxyEdits";

export interface ProxyFormControls {
  form: ProxyForm;
  edit(patch: Partial<ProxyEdits>): void;
  /** Sends the fields as the account's proxy. */
  save(): Promise<void>;
  /** Called when the tab is shown again. */
  show(): void;
}

export function useProxyForm(account: AccountView, stillOpen: () => boolean): ProxyFormControls {
  const [form, setForm] = useState(() => proxyFormOf(account));
  const busy = useRef(false);

  // The stored proxy changes by a save: this form's, or one a dialog closed before its answer
  // came, which this form must not hide behind the proxy it was opened with.
  const stored = proxyEditsOf(account);
  if (proxyChanged(stored, form.stored)) setForm(proxyStored(form, stored));

  const edit = (patch: Partial<ProxyEdits>) => setForm((f) => ({ ...f, edits: { ...f.edits, ...patch } }));
  const show = () => setForm(proxyShown);
  const save = async () => {
    if (busy.current) return;
    busy.current = true;
    const sent = form.edits;
    setForm((f) => ({ ...f, sent }));
    const accepted = await sendCommand({ type: "setProxy", id: account.id, proxy: proxyInputOf(sent) });
    busy.current = false;
    if (!stillOpen()) return;
    // Only what was sent is saved: fields edited while the host answered stay changed.
    setForm((f) => (accepted ? { ...f, ...proxySaved(f.edits, sent), sent: null } : { ...f, sent: null }));
  };
  return { form, edit, save, show };
}
