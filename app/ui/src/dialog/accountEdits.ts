// The values the dialog edits, and the patch that carries the user's changes to the host.

import type { AccountPatch, AccountView, Hibernate, MediaPolicy } from "@/lib/types";

export interface AccountEdits {
  name: string;
  group: string;
  zoom: number;
  openExternal: boolean;
  sleepMinutes: number | null;
  media: MediaPolicy;
  customCss: string;
  customJs: string;
}

export function editsOf(account: AccountView): AccountEdits {
  return {
    name: account.name,
    group: account.group ?? "",
    zoom: account.zoom,
    openExternal: account.openExternal,
    sleepMinutes: account.hibernate.kind === "afterIdle" ? account.hibernate.minutes : null,
    media: account.media,
    customCss: account.customCss,
    customJs: account.customJs,
  };
}

const EDGE_BLANKS = /^\p{White_Space}+|\p{White_Space}+$/gu;

/** Typed text without its surrounding blanks, as the host will store it. */
export function trimBlanks(text: string): string {
  return text.replace(EDGE_BLANKS, "");
}

/** The edits in the form the host stores them, so that equal values compare equal. */
function stored(edits: AccountEdits): AccountEdits {
  return { ...edits, name: trimBlanks(edits.name), group: trimBlanks(edits.group) };
}

function hibernateOf(minutes: number | null): Hibernate {
  return minutes === null ? { kind: "never" } : { kind: "afterIdle", minutes };
}

/** The patch keys in the order they are sent. */
const KEYS = [
  "name",
  "group",
  "zoom",
  "openExternal",
  "sleepMinutes",
  "media",
  "customCss",
  "customJs",
] as const satisfies readonly (keyof AccountEdits)[];

/**
 * The keys the user changed in the dialog since it was opened or last saved (`saved`) and that
 * still differ from the account as the store holds it now. A value changed elsewhere while the
 * dialog was open (the zoom from the menu, the name from another window) is not sent back with
 * the dialog's old copy of it.
 */
export function accountPatch(
  account: AccountView,
  edits: AccountEdits,
  saved: AccountEdits,
): AccountPatch {
  const next = stored(edits);
  const before = stored(saved);
  const now = editsOf(account);
  const patch: AccountPatch = {};
  for (const key of KEYS) {
    if (next[key] === before[key] || next[key] === now[key]) continue;
    if (key === "sleepMinutes") patch.hibernate = hibernateOf(next.sleepMinutes);
    else Object.assign(patch, { [key]: next[key] });
  }
  return patch;
}

/** Whether two sets of edits would be stored alike. */
export function sameEdits(a: AccountEdits, b: AccountEdits): boolean {
  const x = stored(a);
  const y = stored(b);
  return KEYS.every((key) => x[key] === y[key]);
}
