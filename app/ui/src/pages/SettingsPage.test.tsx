import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SettingsView } from "@/lib/types";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { SettingsPage } from "./SettingsPage";
import { MaxAwakeInput } from "./settings/MaxAwakeInput";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  useViewStore.setState({ ...initialViewFields(), ready: true, rev: 1 });
});
afterEach(() => {
  uninstallHost();
  vi.useRealTimers();
});

const setSettings = (patch: Partial<SettingsView>) =>
  act(() => useViewStore.setState((s) => ({ settings: { ...s.settings, ...patch } })));
const sent = () => host.dispatched();

describe("MaxAwakeInput", () => {
  // [stored, typed, field after leaving, command sent or null]
  it.each([
    [5, "a12b", "12", { maxAwake: 12 }],
    [5, "", "", { maxAwake: 0 }],
    [null, "", "", null],
    [0, "0", "", null],
    [7, "007", "7", null],
    [null, "4294967295", "4294967295", { maxAwake: 4294967295 }],
    [3, "4294967296", "3", null],
    [3, "9".repeat(400), "3", null],
  ] as const)("stored %s, typed %j: shows %j, sends %o", async (stored, typed, shown, patch) => {
    render(<MaxAwakeInput value={stored} />);
    const field = screen.getByRole("textbox") as HTMLInputElement;
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    await waitFor(() => expect(field.value).toBe(shown));
    expect(sent()).toEqual(patch === null ? [] : [{ type: "updateSettings", patch }]);
  });

  it("commits on Enter, and goes back to the stored value when the host refuses", async () => {
    host.answers.set("dispatch", () => Promise.reject({ code: "invalid_setting" }));
    render(<MaxAwakeInput value={4} />);
    const field = screen.getByRole("textbox") as HTMLInputElement;
    field.focus();
    fireEvent.change(field, { target: { value: "9" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(document.activeElement).not.toBe(field);
    await waitFor(() => expect(field.value).toBe("4"));
    expect(sent()).toEqual([{ type: "updateSettings", patch: { maxAwake: 9 } }]);
  });

  it("is built anew from the stored value when it changes", async () => {
    render(<SettingsPage />);
    const field = () => screen.getByLabelText("Giới hạn tài khoản mở cùng lúc") as HTMLInputElement;
    expect(field().value).toBe("");
    fireEvent.change(field(), { target: { value: "12" } });
    setSettings({ maxAwake: 3 });
    expect(field().value).toBe("3");
  });
});

describe("ShortcutRecorder", () => {
  const recordButton = () => screen.getByRole("button", { name: "Ghi phím" });
  const key = (code: string, mods: Partial<KeyboardEventInit> = {}) =>
    fireEvent.keyDown(window, { code, ...mods });

  it("swallows keys until one with an accelerator, which it sends", () => {
    const other = vi.fn();
    window.addEventListener("keydown", other);
    try {
      render(<SettingsPage />);
      expect(screen.getByText("Chưa đặt")).toBeTruthy();
      fireEvent.click(recordButton());
      expect(screen.getByText("Bấm tổ hợp phím…")).toBeTruthy();
      key("KeyA", { shiftKey: true });
      key("Numpad1", { metaKey: true });
      expect(screen.getByText("Bấm tổ hợp phím…")).toBeTruthy();
      key("KeyQ", { altKey: true });
      expect(other).not.toHaveBeenCalled();
      expect(sent()).toEqual([{ type: "updateSettings", patch: { globalShortcut: "Alt+Q" } }]);
      expect(screen.queryByText("Bấm tổ hợp phím…")).toBeNull();
      key("KeyW", { altKey: true });
      expect(other).toHaveBeenCalledTimes(1);
      expect(sent()).toHaveLength(1);
    } finally {
      window.removeEventListener("keydown", other);
    }
  });

  it("stops on Escape without sending, and on a second press of its button", () => {
    render(<SettingsPage />);
    fireEvent.click(recordButton());
    key("Escape");
    expect(screen.getByText("Chưa đặt")).toBeTruthy();
    fireEvent.click(recordButton());
    fireEvent.click(recordButton());
    key("KeyO", { metaKey: true });
    expect(sent()).toEqual([]);
  });

  it("stops recording when the app locks, so the lock screen gets the keys", () => {
    render(<SettingsPage />);
    fireEvent.click(recordButton());
    act(() =>
      useViewStore.setState((s) => ({ security: { ...s.security, locked: true } })),
    );
    const event = new KeyboardEvent("keydown", { code: "KeyO", metaKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(sent()).toEqual([]);
    // Unlocking does not resume it.
    act(() =>
      useViewStore.setState((s) => ({ security: { ...s.security, locked: false } })),
    );
    expect(screen.getByText("Chưa đặt")).toBeTruthy();
  });

  it("shows the stored shortcut with symbols and clears it with the empty text", () => {
    useViewStore.setState((s) => ({ settings: { ...s.settings, globalShortcut: "CommandOrControl+Shift+O" } }));
    render(<SettingsPage />);
    expect(screen.getByText("Ctrl+Shift+O")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Xóa" }));
    expect(sent()).toEqual([{ type: "updateSettings", patch: { globalShortcut: "" } }]);
    fireEvent.click(recordButton());
    expect(screen.queryByRole("button", { name: "Xóa" })).toBeNull();
  });
});

describe("general settings", () => {
  it("sends the sidebar choice and the switches; start hidden needs launch at login", () => {
    render(<SettingsPage />);
    const startHidden = screen.getByRole("switch", { name: "Mở ẩn trên thanh menu" });
    expect(startHidden).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByLabelText("Thanh bên"), { target: { value: "full" } });
    fireEvent.click(screen.getByRole("switch", { name: "Mở cùng máy" }));
    setSettings({ launchAtLogin: true });
    expect(startHidden).toHaveProperty("disabled", false);
    fireEvent.click(startHidden);
    expect(sent()).toEqual([
      { type: "setSidebar", mode: "full" },
      { type: "updateSettings", patch: { launchAtLogin: true } },
      { type: "updateSettings", patch: { startHidden: true } },
    ]);
  });
});

describe("notification settings", () => {
  const at7 = (hour: number, minute: number) => Date.UTC(2026, 2, 10, hour - 7, minute);

  it("pauses for an hour, eight hours or until 08:00 tomorrow at UTC+7", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(at7(23, 59));
    render(<SettingsPage />);
    for (const name of ["1 giờ", "8 giờ", "Đến mai"]) {
      fireEvent.click(screen.getByRole("button", { name }));
    }
    expect(sent().map((c) => (c as { minutes: number }).minutes)).toEqual([60, 480, 481]);
  });

  it("shows the pause end in Vietnam's time and drops it within 30 s after it passed", () => {
    vi.useFakeTimers();
    vi.setSystemTime(at7(14, 4));
    useViewStore.setState((s) => ({
      notifications: { ...s.notifications, pausedUntil: at7(14, 5) },
    }));
    render(<SettingsPage />);
    expect(screen.getByText("Đang tạm dừng đến 14:05")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bật lại" }));
    expect(sent()).toEqual([{ type: "pauseNotifications", minutes: null }]);
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.queryByText(/Đang tạm dừng/)).toBeNull();
    expect(screen.getByRole("button", { name: "Đến mai" })).toBeTruthy();
  });

  it("turns quiet hours on with 22:00 to 07:00, and changes one end at a time", () => {
    render(<SettingsPage />);
    expect(screen.queryByLabelText("Từ")).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Giờ yên tĩnh" }));
    act(() =>
      useViewStore.setState((s) => ({
        notifications: { ...s.notifications, quiet: { start: 1320, end: 420 } },
      })),
    );
    const from = screen.getByLabelText("Từ") as HTMLInputElement;
    expect(from.value).toBe("22:00");
    expect((screen.getByLabelText("đến") as HTMLInputElement).value).toBe("07:00");
    fireEvent.change(from, { target: { value: "23:30" } });
    fireEvent.change(from, { target: { value: "" } });
    fireEvent.click(screen.getByRole("switch", { name: "Giờ yên tĩnh" }));
    fireEvent.click(screen.getByRole("switch", { name: "Ẩn nội dung tin nhắn trong thông báo" }));
    expect(sent()).toEqual([
      { type: "setQuietHours", quiet: { start: 1320, end: 420 } },
      { type: "setQuietHours", quiet: { start: 1410, end: 420 } },
      { type: "setQuietHours", quiet: null },
      { type: "setHideContent", hide: true },
    ]);
  });
});

describe("security settings", () => {
  it("sends the whole lock record with one field changed; needs the lock for the rest", () => {
    render(<SettingsPage />);
    const idle = screen.getByLabelText("Tự khóa sau khi không dùng") as HTMLSelectElement;
    const onScreen = screen.getByRole("switch", { name: "Khóa khi màn hình máy tính khóa" });
    expect(idle.disabled).toBe(true);
    expect(onScreen).toHaveProperty("disabled", true);
    expect(screen.queryByRole("button", { name: "Khóa ngay" })).toBeNull();
    act(() =>
      useViewStore.setState((s) => ({
        security: { ...s.security, settings: { enabled: true, idleMinutes: 15, onScreenLock: true } },
      })),
    );
    expect(idle.disabled).toBe(false);
    expect(idle.value).toBe("15");
    expect([...idle.options].map((o) => o.text)).toEqual([
      "5 phút",
      "15 phút",
      "30 phút",
      "60 phút",
      "Không tự khóa",
    ]);
    fireEvent.change(idle, { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Khóa ngay" }));
    fireEvent.click(screen.getByRole("switch", { name: "Khóa Vardeko" }));
    expect(sent()).toEqual([
      { type: "setLock", lock: { enabled: true, idleMinutes: null, onScreenLock: true } },
      { type: "lock" },
      { type: "setLock", lock: { enabled: false, idleMinutes: 15, onScreenLock: true } },
    ]);
  });
});

describe("about", () => {
  it("shows the version and asks for the log folder and the log archive", () => {
    useViewStore.setState((s) => ({ settings: { ...s.settings, version: "1.2.3" } }));
    render(<SettingsPage />);
    expect(screen.getByText("1.2.3")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Mở thư mục nhật ký" }));
    fireEvent.click(screen.getByRole("button", { name: "Lưu gói nhật ký" }));
    expect(sent()).toEqual([{ type: "openLogFolder" }, { type: "exportLogs" }]);
  });
});
