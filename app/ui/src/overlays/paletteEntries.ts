// What the palette lists for a query: the matching accounts, then the matching fixed actions.

import {
  BellOffIcon,
  LockIcon,
  PanelLeftIcon,
  PlusIcon,
  SettingsIcon,
  Trash2Icon,
  type LucideIcon,
} from "lucide-react";
import { t } from "@/lib/texts";
import type { AccountView, Recipe, SidebarMode, UiCommand } from "@/lib/types";
import { accountSubtitle, findRecipe, recipeColor } from "@/sidebar/accountHelpers";
import type { PageName } from "@/state/uiStore";

/** Lower case without accents, so that "tran van" finds "Trần Văn" and "d" finds "Đ". */
export function foldText(text: string): string {
  return text
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/[đĐ]/g, "d")
    .toLowerCase();
}

/** True when every word of the query occurs in the fields; a blank query matches everything. */
export function matchesQuery(query: string, ...fields: (string | null | undefined)[]): boolean {
  const words = foldText(query)
    .split(/\s+/)
    .filter((w) => w !== "");
  if (words.length === 0) return true;
  const given = fields.filter((f): f is string => typeof f === "string" && f !== "");
  const haystack = foldText(given.join(" "));
  return words.every((w) => haystack.includes(w));
}

export interface ActionContext {
  sidebar: SidebarMode;
  lockEnabled: boolean;
}

export type ActionEffect =
  | { kind: "page"; page: PageName }
  | { kind: "command"; command(ctx: ActionContext): UiCommand };

export interface PaletteAction {
  id: "add" | "settings" | "trash" | "toggleSidebar" | "lock" | "pause1h";
  label: string;
  icon: LucideIcon;
  effect: ActionEffect;
  offered(ctx: ActionContext): boolean;
}

const always = () => true;

export const paletteActions: readonly PaletteAction[] = [
  {
    id: "add",
    label: t.palette.actionLabels.add,
    icon: PlusIcon,
    effect: { kind: "page", page: "add" },
    offered: always,
  },
  {
    id: "settings",
    label: t.palette.actionLabels.settings,
    icon: SettingsIcon,
    effect: { kind: "page", page: "settings" },
    offered: always,
  },
  {
    id: "trash",
    label: t.palette.actionLabels.trash,
    icon: Trash2Icon,
    effect: { kind: "page", page: "trash" },
    offered: always,
  },
  {
    id: "toggleSidebar",
    label: t.palette.actionLabels.toggleSidebar,
    icon: PanelLeftIcon,
    effect: {
      kind: "command",
      command: ({ sidebar }) => ({ type: "setSidebar", mode: sidebar === "slim" ? "full" : "slim" }),
    },
    offered: always,
  },
  {
    id: "lock",
    label: t.palette.actionLabels.lock,
    icon: LockIcon,
    effect: { kind: "command", command: () => ({ type: "lock" }) },
    offered: ({ lockEnabled }) => lockEnabled,
  },
  {
    id: "pause1h",
    label: t.palette.actionLabels.pause1h,
    icon: BellOffIcon,
    effect: { kind: "command", command: () => ({ type: "pauseNotifications", minutes: 60 }) },
    offered: always,
  },
];

export type PaletteEntry =
  | { kind: "account"; key: string; account: AccountView; subtitle: string; color: string }
  | { kind: "action"; key: string; action: PaletteAction };

export interface EntrySources {
  accounts: readonly AccountView[];
  recipes: readonly Recipe[];
  lockEnabled: boolean;
  sidebar: SidebarMode;
}

export function paletteEntries(query: string, sources: EntrySources): PaletteEntry[] {
  const entries: PaletteEntry[] = [];
  for (const account of sources.accounts) {
    if (account.trashedAt !== null) continue;
    const recipe = findRecipe(sources.recipes, account.recipe);
    if (!matchesQuery(query, account.name, account.group, recipe?.name ?? account.recipe)) continue;
    entries.push({
      kind: "account",
      key: "account:" + account.id,
      account,
      subtitle: accountSubtitle(account, recipe),
      color: recipeColor(recipe),
    });
  }
  for (const action of paletteActions) {
    if (action.offered(sources) && matchesQuery(query, action.label)) {
      entries.push({ kind: "action", key: "action:" + action.id, action });
    }
  }
  return entries;
}

/** The highlighted position as shown: never past the last entry, 0 for an empty list. */
export function shownHighlight(position: number, count: number): number {
  return Math.max(0, Math.min(position, count - 1));
}

/** One step of the highlight from the shown position, wrapping around at both ends. */
export function stepHighlight(shown: number, step: 1 | -1, count: number): number {
  const n = Math.max(count, 1);
  return (shown + step + n) % n;
}

/** The element id of an entry; look it up with getElementById, never as a selector. */
export function entryElementId(key: string): string {
  return "palette-" + key;
}
