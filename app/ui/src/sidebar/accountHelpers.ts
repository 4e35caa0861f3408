// Small pure helpers over the account list, shared by the sidebar, the pages, the account dialog
// and the palette.

import type { AccountView, Recipe } from "@/lib/types";
import { t } from "@/lib/texts";

/** The avatar colour of an account whose recipe the catalogue does not know. */
export const FALLBACK_COLOR = "#8E8E93";

type Grouped = Pick<AccountView, "group">;

/** The distinct group names in first-seen order; a null or empty group adds nothing. */
export function groupsOf(accounts: readonly Grouped[]): string[] {
  const seen = new Set<string>();
  for (const a of accounts) {
    if (typeof a.group === "string" && a.group !== "") seen.add(a.group);
  }
  return [...seen];
}

/** All accounts for null, else those whose group equals `group` exactly. */
export function filterByGroup<T extends Grouped>(accounts: readonly T[], group: string | null): T[] {
  if (group === null) return [...accounts];
  return accounts.filter((a) => a.group === group);
}

/** The unread count of an account: 0 when the view has no usable entry for it. */
export function unreadOf(counts: Readonly<Record<string, number>>, id: string): number {
  if (!Object.hasOwn(counts, id)) return 0;
  const n = counts[id];
  return typeof n === "number" && Number.isFinite(n) ? n : 0;
}

/** The sum of the unread counts of the accounts of `group` (all accounts for null). */
export function groupUnread(
  accounts: readonly Pick<AccountView, "id" | "group">[],
  counts: Readonly<Record<string, number>>,
  group: string | null,
): number {
  let sum = 0;
  for (const a of filterByGroup(accounts, group)) sum += unreadOf(counts, a.id);
  return sum;
}

/**
 * Puts a new order of a subset back into the whole list: every slot that held an id of the subset
 * takes the next id of the new order, every other id keeps its slot. Ids of the new order that the
 * whole list does not hold are ignored, so the result is always a permutation of `allIds`.
 */
export function mergeReorder(allIds: readonly string[], subsetOrder: readonly string[]): string[] {
  const all = new Set(allIds);
  const queue = [...new Set(subsetOrder)].filter((id) => all.has(id));
  const subset = new Set(queue);
  let next = 0;
  return allIds.map((id) => (subset.has(id) ? (queue[next++] as string) : id));
}

/** The line under an account's name: the address's host for a custom account, else the service. */
export function accountSubtitle(
  account: Pick<AccountView, "recipe"> & { url: string | null },
  recipe: Pick<Recipe, "name"> | null | undefined,
): string {
  if (account.recipe !== "custom") return recipe?.name ?? account.recipe;
  const url = account.url;
  if (typeof url !== "string") return t.sidebar.customService;
  let shown: string;
  try {
    shown = new URL(url).host;
  } catch {
    shown = url;
  }
  return shown === "" ? t.sidebar.customService : shown;
}

export function recipeColor(recipe: Pick<Recipe, "color"> | null | undefined): string {
  return recipe?.color ?? FALLBACK_COLOR;
}

/** The catalogue entry of a recipe id, if the catalogue has one. */
export function findRecipe(recipes: readonly Recipe[], id: string): Recipe | undefined {
  return recipes.find((r) => r.id === id);
}
