// The network tab's form values and the proxy value they are saved as.

import type { AccountView, ProxyInput, ProxyKind } from "@/lib/types";
import { trimBlanks } from "./accountEdits";

export interface ProxyEdits {
  kind: ProxyKind | "none";
  host: string;
  port: string;
  username: string;
  /** Never filled from the account: the stored password is not shown. */
  password: string;
  removePassword: boolean;
}

export function proxyEditsOf(account: AccountView): ProxyEdits {
  const proxy = account.proxy;
  return {
    kind: proxy?.kind ?? "none",
    host: proxy?.host ?? "",
    port: proxy ? String(proxy.port) : "",
    username: proxy?.username ?? "",
    password: "",
    removePassword: false,
  };
}

/**
 * The proxy of setProxy: null removes the account's proxy. A left-out password keeps the stored
 * one; the empty password deletes it.
 */
export function proxyInputOf(edits: ProxyEdits): ProxyInput | null {
  if (edits.kind === "none") return null;
  const input: ProxyInput = {
    kind: edits.kind,
    host: trimBlanks(edits.host),
    port: Number(edits.port),
  };
  const username = trimBlanks(edits.username);
  if (username !== "") input.username = username;
  if (edits.removePassword) input.password = "";
  else if (edits.password !== "") input.password = edits.password;
  return input;
}

function sameInput(a: ProxyInput | null, b: ProxyInput | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.kind === b.kind &&
    a.host === b.host &&
    a.port === b.port &&
    a.username === b.username &&
    a.password === b.password
  );
}

/** Whether the form would save something else than the proxy it holds as saved. */
export function proxyChanged(edits: ProxyEdits, saved: ProxyEdits): boolean {
  return !sameInput(proxyInputOf(edits), proxyInputOf(saved));
}

/**
 * The form and what it holds as saved once the host has stored the proxy sent from `sent`. The
 * password sent is stored, so it leaves the field, and a removal sent is done; a password typed or
 * a removal asked for since then stays to be saved, as do all other fields changed since.
 */
export function proxySaved(
  edits: ProxyEdits,
  sent: ProxyEdits,
): { edits: ProxyEdits; saved: ProxyEdits } {
  return {
    edits: {
      ...edits,
      password: edits.password === sent.password ? "" : edits.password,
      removePassword: edits.removePassword && !sent.removePassword,
    },
    saved: { ...sent, password: "", removePassword: false },
  };
}

/**
 * The network tab's state. The dialog holds it, not the tab, so that a save outlives the tab being
 * hidden and shown again while the host answers.
 */
export interface ProxyForm {
  /** The fields. */
  edits: ProxyEdits;
  /** The proxy the host holds as far as the dialog knows: Test probes that one. */
  saved: ProxyEdits;
  /** What a save waiting for the host's answer sent, or null. */
  sent: ProxyEdits | null;
  /** The account's proxy as the store held it when the form last looked. */
  stored: ProxyEdits;
}

export function proxyFormOf(account: AccountView): ProxyForm {
  const stored = proxyEditsOf(account);
  return { edits: stored, saved: stored, sent: null, stored };
}

/**
 * The form as the tab shows it again: unsaved edits are dropped, and a save on its way shows what
 * it sent, not the proxy the host held before it.
 */
export function proxyShown(form: ProxyForm): ProxyForm {
  return { ...form, edits: form.sent ?? form.saved };
}

/**
 * The form once the store holds another proxy for the account: that one is saved, and each field
 * that showed the proxy saved before shows it, unless a save of the dialog's own is on its way.
 * Fields are taken one by one: an edit of one, or a password typed or removed, must not pin the
 * others to the old proxy, or the next save would send that back over the newer one.
 */
export function proxyStored(form: ProxyForm, stored: ProxyEdits): ProxyForm {
  const { edits, saved } = form;
  const follow = <K extends "kind" | "host" | "port" | "username">(key: K) =>
    form.sent === null && edits[key] === saved[key] ? stored[key] : edits[key];
  return {
    edits: {
      ...edits,
      kind: follow("kind"),
      host: follow("host"),
      port: follow("port"),
      username: follow("username"),
    },
    saved: stored,
    sent: form.sent,
    stored,
  };
}

/** What the port field keeps of typed text. */
export function portDigits(text: string): string {
  return text.replace(/[^0-9]/g, "");
}
