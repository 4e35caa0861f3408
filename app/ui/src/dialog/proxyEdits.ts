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

/** What the port field keeps of typed text. */
export function portDigits(text: string): string {
  return text.replace(/[^0-9]/g, "");
}
