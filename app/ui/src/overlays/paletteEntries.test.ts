import { describe, expect, it } from "vitest";
import { accountView, RECIPES as recipes } from "@/test/accounts";
import {
  foldText,
  matchesQuery,
  paletteEntries,
  shownHighlight,
  stepHighlight,
  type EntrySources,
} from "./paletteEntries";

const account = (id: string, name: string, recipe = "zalo", group: string | null = null) =>
  accountView(id, { name, recipe, group });

const sources = (over: Partial<EntrySources> = {}): EntrySources => ({
  accounts: [
    account("1", "Đức"),
    account("2", "Trần Văn Nam", "telegram"),
    account("3", "Bán hàng", "zalo", "Work"),
    account("4", "Cũ", "zalo"),
    { ...account("5", "Trong thùng rác"), trashedAt: 9 },
    account("6", "Lạ", "gone"),
  ],
  recipes,
  lockEnabled: false,
  sidebar: "slim",
  ...over,
});

const keys = (query: string, over?: Partial<EntrySources>) =>
  paletteEntries(query, sources(over)).map((e) => e.key);

describe("folding and matching", () => {
  it("folds accents, đ and case", () => {
    expect(foldText("Trần Văn ĐỨC đ")).toBe("tran van duc d");
    expect(matchesQuery("  ", "anything")).toBe(true);
    expect(matchesQuery("van  TRAN", "Trần Văn")).toBe(true);
    expect(matchesQuery("nam", null, "", "Nam")).toBe(true);
    expect(matchesQuery("tranvan", "Trần Văn")).toBe(false);
  });

  it.each([
    ["đ", ["account:1", "action:settings", "action:pause1h"]],
    ["DUC", ["account:1"]],
    ["tran van", ["account:2"]],
    ["zalo work", ["account:3"]],
    ["telegram", ["account:2"]],
    ["gone", ["account:6"]],
    ["rác", ["action:trash"]],
    ["không có", []],
  ])("the query %j lists %j", (query, expected) => {
    expect(keys(query)).toEqual(expected);
  });

  it("khoa finds the add action by substring, and the lock action only while the lock is on", () => {
    expect(keys("khoa")).toEqual(["action:add"]);
    expect(keys("khoa", { lockEnabled: true })).toEqual(["action:add", "action:lock"]);
  });

  it("an empty query lists every untrashed account in order, then the offered actions", () => {
    expect(keys("")).toEqual([
      "account:1",
      "account:2",
      "account:3",
      "account:4",
      "account:6",
      "action:add",
      "action:settings",
      "action:trash",
      "action:toggleSidebar",
      "action:pause1h",
    ]);
  });

  it("command actions are built from the state when chosen", () => {
    const actions = paletteEntries("", sources({ lockEnabled: true })).flatMap((e) =>
      e.kind === "action" && e.action.effect.kind === "command"
        ? [e.action.effect.command({ sidebar: "slim", lockEnabled: true })]
        : [],
    );
    expect(actions).toEqual([
      { type: "setSidebar", mode: "full" },
      { type: "lock" },
      { type: "pauseNotifications", minutes: 60 },
    ]);
  });
});

describe("highlight", () => {
  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 0, 0],
    [0, -1, 0, 0],
  ] as const)("from %i by %i among %i goes to %i", (from, step, count, to) => {
    expect(stepHighlight(from, step, count)).toBe(to);
  });

  it("is shown no further than the last entry", () => {
    expect(shownHighlight(5, 3)).toBe(2);
    expect(shownHighlight(5, 0)).toBe(0);
  });
});
