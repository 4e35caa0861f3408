import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AccountView, Phase } from "@/lib/types";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { accountView, RECIPES } from "@/test/accounts";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { renderUi } from "@/test/render";
import { AccountAvatar } from "./AccountAvatar";
import { nextGroup } from "./GroupCycleButton";
import { Sidebar } from "./Sidebar";
import { UnreadBadge } from "./UnreadBadge";

let host: FakeHost;

interface Views {
  accounts?: AccountView[];
  mode?: "slim" | "full";
  active?: string | null;
  phases?: Record<string, Phase>;
  counts?: Record<string, number>;
  muted?: string[];
  detached?: string[];
}

function setViews({ accounts = [], mode = "slim", active = null, phases = {}, counts = {}, muted = [], detached = [] }: Views) {
  const base = initialViewFields();
  act(() =>
    useViewStore.setState({
      ...base,
      ready: true,
      rev: 1,
      catalog: { recipes: RECIPES },
      accounts,
      sessions: { active, phases, detached },
      unread: { counts, total: 0 },
      notifications: { ...base.notifications, muted },
      settings: { ...base.settings, sidebar: mode },
    }),
  );
}

beforeEach(() => {
  host = new FakeHost().install();
  useUiStore.setState({ page: "home", group: null });
});
afterEach(() => {
  uninstallHost();
  useViewStore.setState(initialViewFields());
});

const rows = () => screen.queryAllByRole("button").filter((b) => b.dataset.slot === "account-row");
const rowNames = () => rows().map((r) => r.getAttribute("aria-label"));
// The commands sent, without the cover changes of the overlays.
const sent = () => host.dispatched().filter((c) => (c as { type: string }).type !== "cover");
const waitDispatched = (n: number) => waitFor(() => expect(sent()).toHaveLength(n));

describe("UnreadBadge", () => {
  it.each([
    [0, null],
    [-3, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [12345, "99+"],
  ])("count %i shows %j", (count, text) => {
    const { container } = renderUi(<UnreadBadge count={count} />);
    expect(container.textContent || null).toBe(text);
  });
});

describe("AccountAvatar", () => {
  it.each([
    ["custom", "  zalo ", "Z", null],
    ["custom", "ésprit", "É", null],
    ["custom", "𝒜bc", "𝒜", null],
    ["custom", "   ", null, "globe"],
    ["zalo", "Anna", null, "zalo"],
    ["telegram", "", null, "telegram"],
    ["gone", "Anna", null, "globe"],
  ])("%s named %j shows letter %j / glyph %j", (recipe, name, letter, glyph) => {
    const { container } = renderUi(<AccountAvatar recipe={recipe} color="#123456" name={name} size={40} />);
    const tile = container.firstElementChild as HTMLElement;
    expect(tile.style.width).toBe("40px");
    expect(tile.style.fontSize).toBe("18px");
    expect(container.querySelector("svg")?.getAttribute("data-glyph") ?? null).toBe(glyph);
    if (letter !== null) expect(tile.textContent).toBe(letter);
  });
});

describe("group filter", () => {
  it.each([
    [[], null, null],
    [["A", "B"], null, "A"],
    [["A", "B"], "A", "B"],
    [["A", "B"], "B", null],
    [["A", "B"], "gone", "A"],
  ])("with groups %j the cycle goes from %j to %j", (groups, from, to) => {
    expect(nextGroup(groups, from)).toBe(to);
  });

  const grouped = [
    accountView("a", { group: "A", name: "An" }),
    accountView("b", { group: "", name: "Bình" }),
    accountView("c", { group: null, name: "Chi" }),
    accountView("d", { group: "Bạn bè xa", name: "Dũng" }),
    accountView("e", { group: "A", name: "Em" }),
    accountView("t", { group: "Gone", trashedAt: 5, name: "Trashed" }),
  ];

  it("cycles all → A → the long group → all in the slim form, showing four characters", () => {
    setViews({ accounts: grouped });
    renderUi(<Sidebar />);
    const cycle = () => screen.getByRole("button", { name: /^Nhóm: / });
    expect(cycle().textContent).toBe("Tất cả");
    expect(rowNames()).toEqual(["An", "Bình", "Chi", "Dũng", "Em"]);
    fireEvent.click(cycle());
    expect(useUiStore.getState().group).toBe("A");
    expect(rowNames()).toEqual(["An", "Em"]);
    fireEvent.click(cycle());
    expect(cycle().textContent).toBe("Bạn ");
    expect(cycle().getAttribute("aria-label")).toBe("Nhóm: Bạn bè xa (bấm để đổi)");
    expect(rowNames()).toEqual(["Dũng"]);
    fireEvent.click(cycle());
    expect(useUiStore.getState().group).toBe(null);
  });

  it("shows all while no visible account carries the selected group, without clearing it", () => {
    setViews({ accounts: grouped, mode: "full", counts: { a: 1, b: 2, c: 4, d: 8, e: 16, t: 32 } });
    act(() => useUiStore.setState({ group: "Bạn bè xa" }));
    renderUi(<Sidebar />);
    const chips = within(screen.getByRole("group", { name: "Nhóm tài khoản" })).getAllByRole("button");
    // The sums cover the visible accounts whatever the filter; the trashed one counts nowhere.
    expect(chips.map((c) => [c.textContent, c.getAttribute("aria-pressed")])).toEqual([
      ["Tất cả31", "false"],
      ["A17", "false"],
      ["Bạn bè xa8", "true"],
    ]);
    setViews({ accounts: grouped.map((a) => (a.id === "d" ? { ...a, group: null } : a)), mode: "full" });
    expect(screen.getByRole("button", { name: /^Tất cả/ }).getAttribute("aria-pressed")).toBe("true");
    expect(rowNames()).toEqual(["An", "Bình", "Chi", "Dũng", "Em"]);
    expect(useUiStore.getState().group).toBe("Bạn bè xa");
    // A chip without unread shows no badge.
    expect(screen.getByRole("button", { name: "A" }).querySelector("[data-slot=unread-badge]")).toBeNull();
  });
});

describe("Sidebar", () => {
  it.each(["slim", "full"] as const)("%s: trash shows only with trashed accounts, with their count", (mode) => {
    setViews({ accounts: [accountView("a")], mode });
    const { unmount } = renderUi(<Sidebar />);
    expect(screen.queryByText(/^Thùng rác/) ?? screen.queryByRole("button", { name: /^Thùng rác/ })).toBeNull();
    unmount();
    setViews({ accounts: [accountView("a"), accountView("b", { trashedAt: 1 }), accountView("c", { trashedAt: 2 })], mode });
    renderUi(<Sidebar />);
    expect(screen.getByRole("button", { name: /Thùng rác \(2\)/ })).toBeTruthy();
    expect(rowNames()).toEqual(["Tài khoản a"]);
  });

  it.each([
    ["slim", null, "trash", "Thùng rác (1)", true],
    ["full", null, "settings", "Cài đặt", true],
    ["slim", "a", "settings", "Cài đặt", false],
    ["full", "a", "trash", "Thùng rác (1)", false],
  ] as const)("%s with active %j on page %s: %s highlighted %j", (mode, active, page, label, lit) => {
    setViews({ accounts: [accountView("a"), accountView("t", { trashedAt: 1 })], mode, active });
    act(() => useUiStore.setState({ page }));
    renderUi(<Sidebar />);
    const button = screen.getAllByRole("button").find((b) => (b.getAttribute("aria-label") ?? b.textContent) === label);
    expect(button?.getAttribute("aria-current") === "page").toBe(lit);
  });

  it("leaves a shown account before changing page, and toggles the form", async () => {
    setViews({ accounts: [accountView("a")], active: "a" });
    renderUi(<Sidebar />);
    fireEvent.click(screen.getByRole("button", { name: "Cài đặt" }));
    await waitFor(() => expect(useUiStore.getState().page).toBe("settings"));
    fireEvent.click(screen.getByRole("button", { name: "Hiện đầy đủ thanh bên (Ctrl+\\)" }));
    await waitDispatched(2);
    expect(host.dispatched()).toEqual([{ type: "showHome" }, { type: "setSidebar", mode: "full" }]);
  });

  it("opens an account by click and by Enter, a sleeping one too", async () => {
    setViews({ accounts: [accountView("a"), accountView("b")], phases: { b: "sleeping" } });
    act(() => useUiStore.setState({ page: "trash" }));
    renderUi(<Sidebar />);
    fireEvent.click(rows()[1]!);
    expect(useUiStore.getState().page).toBe("home");
    fireEvent.keyDown(rows()[0]!, { key: "Enter" });
    await waitDispatched(2);
    expect(host.dispatched()).toEqual([
      { type: "activate", id: "b" },
      { type: "activate", id: "a" },
    ]);
    expect(screen.getByRole("status", { name: "Đang ngủ để tiết kiệm RAM, bấm để mở" })).toBeTruthy();
  });

  // Tooltips are the web view's own (a title), so they show over a shown account's web view.
  it.each([
    ["slim", "ready", "Tài khoản a · Zalo"],
    ["slim", "sleeping", "Đang ngủ để tiết kiệm RAM, bấm để mở"],
    ["full", "ready", null],
    ["full", "sleeping", "Đang ngủ để tiết kiệm RAM, bấm để mở"],
  ] as const)("%s row of a %s account has the tooltip %j", (mode, phase, tip) => {
    setViews({ accounts: [accountView("a"), accountView("t", { trashedAt: 1 })], mode, phases: { a: phase }, active: "a" });
    renderUi(<Sidebar />);
    expect(rows()[0]!.getAttribute("title")).toBe(tip);
    const titled = [...document.querySelectorAll("aside button[title]")].map((b) => b.getAttribute("title"));
    expect(titled).toEqual(
      mode === "slim"
        ? ["Trang chủ", "Thêm tài khoản (Ctrl+N)", "Thùng rác (1)", "Cài đặt", "Hiện đầy đủ thanh bên (Ctrl+\\)"]
        : ["Thu gọn thanh bên (Ctrl+\\)", "Trang chủ"],
    );
  });

  it.each([
    ["creating", "Đang mở…"],
    ["loading", "Đang mở…"],
    ["failed", "Không mở được"],
    ["crashed", "Trang bị dừng"],
    ["unhealthy", "Trang có thể đã ngừng cập nhật tin mới"],
    ["ready", null],
  ] as const)("phase %s shows status %j", (phase, text) => {
    setViews({ accounts: [accountView("a")], phases: { a: phase }, mode: "full" });
    renderUi(<Sidebar />);
    expect(document.querySelector("[data-phase]")?.getAttribute("aria-label") ?? null).toBe(text);
  });

  it("shows subtitle, mute mark and the active state of each row", () => {
    setViews({
      mode: "full",
      active: "c",
      muted: ["c"],
      accounts: [
        accountView("c", { recipe: "custom", name: "Nội bộ", url: "http://10.0.0.2:8080/chat" }),
        accountView("g", { recipe: "gone", name: "Lạ" }),
      ],
    });
    renderUi(<Sidebar />);
    const [c, g] = rows();
    expect(c!.textContent).toContain("10.0.0.2:8080");
    expect(within(c!).getByRole("img", { name: "Đã tắt thông báo" })).toBeTruthy();
    expect(c!.getAttribute("aria-current")).toBe("true");
    expect(g!.textContent).toContain("gone");
    expect(g!.getAttribute("aria-current")).toBeNull();
    expect((g!.querySelector("[data-slot=account-avatar]") as HTMLElement).style.background).toBe("rgb(142, 142, 147)");
  });

  it.each(["slim", "full"] as const)("%s rows say their phase, mute and unread count to assistive tools", (mode) => {
    setViews({
      mode,
      muted: ["a"],
      phases: { a: "sleeping", b: "ready" },
      counts: { a: 120, b: 0 },
      accounts: [accountView("a"), accountView("b")],
    });
    renderUi(<Sidebar />);
    const [a, b] = rows();
    const described = a!.getAttribute("aria-describedby");
    expect(described).toBeTruthy();
    expect(document.getElementById(described!)?.textContent).toBe(
      "Đang ngủ để tiết kiệm RAM, bấm để mở, Đã tắt thông báo, 99+",
    );
    expect(b!.hasAttribute("aria-describedby")).toBe(false);
  });
});

describe("AccountRow menu", () => {
  const openMenu = (row: HTMLElement) => fireEvent.contextMenu(row);
  const items = () => screen.getAllByRole("menuitem").map((i) => i.textContent);

  it.each([
    [false, false, ["Tắt thông báo", "Mở cửa sổ riêng"], [{ type: "setMuted", id: "a", muted: true }, { type: "detach", id: "a" }]],
    [true, true, ["Bật thông báo", "Gắn lại vào cửa sổ chính"], [{ type: "setMuted", id: "a", muted: false }, { type: "attach", id: "a" }]],
  ])("muted %j, detached %j: lists its items and sends their commands", async (muted, detached, labels, commands) => {
    setViews({ accounts: [accountView("a")], muted: muted ? ["a"] : [], detached: detached ? ["a"] : [] });
    renderUi(<Sidebar />);
    openMenu(rows()[0]!);
    expect(items()).toEqual(["Đổi tên", "Cài đặt tài khoản…", "Tải lại", ...labels, "Chuyển vào thùng rác"]);
    for (const label of [labels[0], labels[1], "Tải lại", "Chuyển vào thùng rác"]) {
      if (screen.queryAllByRole("menuitem").length === 0) openMenu(rows()[0]!);
      fireEvent.click(screen.getByRole("menuitem", { name: label }));
    }
    await waitDispatched(4);
    expect(sent()).toEqual([...commands, { type: "reload", id: "a" }, { type: "trashAccount", id: "a" }]);
  });
});

const covers = () => host.dispatched().filter((c) => (c as { type: string }).type === "cover");

describe("row menu cover", () => {
  it("hides the service views while the menu is open, and the row's tooltip too", async () => {
    setViews({ accounts: [accountView("a")], active: "a" });
    renderUi(<Sidebar />);
    expect(rows()[0]!.getAttribute("title")).toBe("Tài khoản a · Zalo");
    fireEvent.contextMenu(rows()[0]!);
    await screen.findByRole("menu");
    const row = document.querySelector("[data-slot=account-row]")!;
    expect(row.getAttribute("title")).toBeNull();
    expect(covers()).toEqual([{ type: "cover", covered: true }]);
    fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
    await waitFor(() => expect(covers()).toHaveLength(2));
    expect(covers()[1]).toEqual({ type: "cover", covered: false });
    expect(row.getAttribute("title")).toBe("Tài khoản a · Zalo");
  });
});

describe("switching the form", () => {
  it("closes an open account dialog and releases its cover", async () => {
    setViews({ accounts: [accountView("a")] });
    renderUi(<Sidebar />);
    fireEvent.contextMenu(rows()[0]!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Cài đặt tài khoản…" }));
    await screen.findByRole("dialog");
    setViews({ accounts: [accountView("a")], mode: "full" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    // The menu's hold passes to the dialog without a gap.
    expect(covers()).toEqual([
      { type: "cover", covered: true },
      { type: "cover", covered: false },
    ]);
  });
});
