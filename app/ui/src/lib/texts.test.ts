import { describe, expect, it } from "vitest";
import { errorTexts, t } from "./texts";
import { ERROR_CODES } from "./types";

type Leaf = string | ((arg: never) => string);

function leaves(node: object, prefix = ""): [string, Leaf][] {
  return Object.entries(node).flatMap(([key, value]) => {
    const path = prefix ? `${prefix}.${key}` : key;
    return typeof value === "object" ? leaves(value, path) : [[path, value as Leaf]];
  });
}

// Sample arguments that reach every text function; the shown texts are what the user reads.
function shown(leaf: Leaf): string {
  if (typeof leaf === "string") return leaf;
  return (leaf as (arg: unknown) => string)("x");
}

describe("text table", () => {
  const all = leaves(t);

  it("holds every section with its number of texts", () => {
    const sizes = new Map<string, number>();
    for (const [path] of all) {
      const section = path.includes(".") ? path.slice(0, path.lastIndexOf(".")) : "";
      sizes.set(section, (sizes.get(section) ?? 0) + 1);
    }
    expect(Object.fromEntries(sizes)).toEqual({
      "": 2,
      sidebar: 13,
      menu: 11,
      add: 7,
      accountSettings: 15,
      "accountSettings.tabs": 4,
      "accountSettings.proxy": 18,
      "accountSettings.media": 4,
      "accountSettings.advanced": 3,
      trash: 11,
      welcome: 4,
      session: 7,
      find: 4,
      lock: 4,
      palette: 3,
      "palette.actionLabels": 6,
      settings: 1,
      "settings.general": 15,
      "settings.notifications": 12,
      "settings.security": 8,
      "settings.about": 6,
      crash: 3,
    });
    expect(all).toHaveLength(161);
  });

  it("is composed Unicode, with the single ellipsis character and no stray spaces", () => {
    for (const text of [...all.map(([, leaf]) => shown(leaf)), ...Object.values(errorTexts)]) {
      expect(text.normalize("NFC")).toBe(text);
      expect(text).not.toContain("...");
      expect(text).toBe(text.trim());
      expect(text).not.toMatch(/ {2}/);
    }
    const trailing = all.filter(([, leaf]) => shown(leaf).endsWith("…")).map(([p]) => p);
    expect(trailing).toEqual([
      "loadingApp",
      "sidebar.loading",
      "menu.settings",
      "add.submitting",
      "accountSettings.proxy.testing",
      "lock.unlocking",
      "palette.placeholder",
      "settings.general.shortcutRecording",
    ]);
  });

  it("writes the product name only where it belongs", () => {
    const withName = all.filter(([, leaf]) => shown(leaf).includes("Vardeko")).map(([p]) => p);
    expect(withName).toEqual([
      "appName",
      "welcome.title",
      "lock.title",
      "palette.actionLabels.lock",
      "settings.general.shortcut",
      "settings.security.lockEnabled",
    ]);
  });

  it("builds the texts around their argument without formatting it", () => {
    expect(t.sidebar.trash(3)).toBe("Thùng rác (3)");
    expect(t.sidebar.groupCycle(null)).toBe("Nhóm: Tất cả (bấm để đổi)");
    expect(t.sidebar.groupCycle("Công việc")).toBe("Nhóm: Công việc (bấm để đổi)");
    expect(t.trash.purgeBody("")).toBe(
      'Dữ liệu đăng nhập của "" sẽ bị xóa khỏi máy tính này và không khôi phục được.',
    );
    expect(t.trash.emptyAllBody(12000)).toMatch(/^12000 tài khoản /);
    expect(t.accountSettings.zoomValue(100)).toBe("100%");
    expect(t.settings.security.idleMinutes(5)).toBe("5 phút");
    expect(t.accountSettings.sleepAfter(30)).toBe("Sau 30 phút");
    expect(t.accountSettings.proxy.ok("203.0.113.7")).toBe("IP: 203.0.113.7");
  });
});

describe("error texts", () => {
  it("has exactly one text for each error code", () => {
    expect(Object.keys(errorTexts).sort()).toEqual([...ERROR_CODES].sort());
    expect(errorTexts.internal).toBe("Có lỗi không mong muốn.");
  });
});
