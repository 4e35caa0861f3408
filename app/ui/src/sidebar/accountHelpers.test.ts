import { describe, expect, it } from "vitest";
import {
  accountSubtitle,
  filterByGroup,
  groupsOf,
  groupUnread,
  mergeReorder,
  recipeColor,
} from "./accountHelpers";

const acc = (id: string, group: string | null) => ({ id, group });
// Groups "A", "", null, "B", "A".
const grouped = [acc("a", "A"), acc("b", ""), acc("c", null), acc("d", "B"), acc("e", "A")];
const counts = { a: 1, b: 2, c: 4, d: 8, e: 16, zz: 100 };

describe("groups", () => {
  it("lists distinct non-empty groups in first-seen order", () => {
    expect(groupsOf(grouped)).toEqual(["A", "B"]);
    expect(groupsOf([])).toEqual([]);
  });

  it.each([
    [null, ["a", "b", "c", "d", "e"], 31],
    ["A", ["a", "e"], 17],
    ["B", ["d"], 8],
    ["a", [], 0], // exact match only
    ["", ["b"], 2],
  ])("group %j filters to %j and sums %i unread", (group, ids, sum) => {
    expect(filterByGroup(grouped, group).map((a) => a.id)).toEqual(ids);
    expect(groupUnread(grouped, counts, group)).toBe(sum);
  });

  it("counts a missing, inherited or broken entry as 0", () => {
    const odd = [acc("constructor", null), acc("x", null), acc("y", null)];
    expect(groupUnread(odd, { y: Number.NaN } as Record<string, number>, null)).toBe(0);
  });
});

describe("mergeReorder", () => {
  it.each([
    // The filtered drag: [b, d] shown within [a, b, c, d, e], d moved above b.
    [["a", "b", "c", "d", "e"], ["d", "b"], ["a", "d", "c", "b", "e"]],
    [["a", "b", "c"], ["c", "b", "a"], ["c", "b", "a"]],
    [["a", "b", "c"], [], ["a", "b", "c"]],
    [["a", "b", "c"], ["b"], ["a", "b", "c"]],
    [[], [], []],
    // Ids the whole list does not hold, and repeats, cannot change its set.
    [["a", "b", "c"], ["x", "c", "a", "c"], ["c", "b", "a"]],
  ])("merges %j with %j", (all, subset, expected) => {
    const merged = mergeReorder(all, subset);
    expect(merged).toEqual(expected);
    expect([...merged].sort()).toEqual([...all].sort());
  });
});

describe("accountSubtitle", () => {
  const zalo = { name: "Zalo" };
  it.each([
    [{ recipe: "zalo", url: "https://chat.zalo.me/" }, zalo, "Zalo"],
    [{ recipe: "gone", url: "https://x/" }, undefined, "gone"],
    [{ recipe: "custom", url: "https://chat.example.com/path" }, undefined, "chat.example.com"],
    [{ recipe: "custom", url: "http://10.0.0.2:8080/x" }, undefined, "10.0.0.2:8080"],
    [{ recipe: "custom", url: "not a url" }, undefined, "not a url"],
    [{ recipe: "custom", url: "mailto:someone" }, undefined, "Web khác"],
    [{ recipe: "custom", url: "" }, undefined, "Web khác"],
    [{ recipe: "custom", url: null }, undefined, "Web khác"],
  ])("%j shows its subtitle", (account, recipe, expected) => {
    expect(accountSubtitle(account, recipe)).toBe(expected);
  });
});

describe("recipeColor", () => {
  it.each([
    [{ color: "#0068FF" }, "#0068FF"],
    [undefined, "#8E8E93"],
    [null, "#8E8E93"],
  ])("%j gives %s", (recipe, color) => {
    expect(recipeColor(recipe)).toBe(color);
  });
});
