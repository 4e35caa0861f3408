import { describe, expect, it } from "vitest";
import type { AccountView } from "@/lib/types";
import { accountView } from "@/test/accounts";
import { accountPatch, editsOf, type AccountEdits } from "./accountEdits";

const account = accountView("a", { name: "Zalo Work", group: "Work" });

const opened = editsOf(account);
const edited = (change: Partial<AccountEdits>): AccountEdits => ({ ...opened, ...change });

describe("accountPatch", () => {
  it.each<[string, Partial<AccountEdits>, object]>([
    ["nothing", {}, {}],
    ["name, trimmed", { name: "  Zalo Nhà \u00a0" }, { name: "Zalo Nhà" }],
    ["name with blanks only around it", { name: " Zalo Work\t" }, {}],
    ["group with blanks around it", { group: "  Work " }, {}],
    ["group cleared", { group: "" }, { group: "" }],
    ["zoom", { zoom: 130 }, { zoom: 130 }],
    ["openExternal", { openExternal: true }, { openExternal: true }],
    ["sleep", { sleepMinutes: 30 }, { hibernate: { kind: "afterIdle", minutes: 30 } }],
    ["media", { media: "deny" }, { media: "deny" }],
    ["style sheet, untrimmed", { customCss: " a{} \n" }, { customCss: " a{} \n" }],
    ["script, untrimmed", { customJs: "\tx()" }, { customJs: "\tx()" }],
    [
      "several, in the host's order",
      { customJs: "y", zoom: 90, name: "B" },
      { name: "B", zoom: 90, customJs: "y" },
    ],
  ])("%s", (_, change, patch) => {
    const result = accountPatch(account, edited(change), opened);
    expect(result).toEqual(patch);
    expect(Object.keys(result)).toEqual(Object.keys(patch));
  });

  it("sends a group to an account without one, and sleep back to never", () => {
    const sleepy: AccountView = { ...account, group: null, hibernate: { kind: "afterIdle", minutes: 15 } };
    const from = editsOf(sleepy);
    expect(from.group).toBe("");
    expect(accountPatch(sleepy, { ...from, group: "Nhà", sleepMinutes: null }, from)).toEqual({
      group: "Nhà",
      hibernate: { kind: "never" },
    });
  });

  it("leaves alone what changed elsewhere while the dialog was open", () => {
    // Meanwhile the zoom came from the menu, a new name from another window.
    const now: AccountView = { ...account, zoom: 150, name: "Renamed elsewhere" };
    expect(accountPatch(now, edited({ media: "allow" }), opened)).toEqual({ media: "allow" });
    // The user's own change of the same field still wins.
    expect(accountPatch(now, edited({ zoom: 80 }), opened)).toEqual({ zoom: 80 });
    // A change that the store already holds is not sent again.
    expect(accountPatch({ ...account, zoom: 80 }, edited({ zoom: 80 }), opened)).toEqual({});
  });
});
