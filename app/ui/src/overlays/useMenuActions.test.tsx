import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { handleMenuAction, useMenuActions } from "./useMenuActions";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  useViewStore.setState(initialViewFields());
  useUiStore.setState({ page: "home", paletteOpen: false, findOpen: false });
});
afterEach(uninstallHost);

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));
const ui = () => {
  const { page, paletteOpen, findOpen } = useUiStore.getState();
  return { page, paletteOpen, findOpen };
};
const showAccount = (active: string | null) =>
  useViewStore.setState({ sessions: { active, phases: {}, detached: [] } });
const lock = () =>
  useViewStore.setState({ security: { ...initialViewFields().security, locked: true } });

describe("handleMenuAction", () => {
  it.each([
    ["addAccount", { page: "add" }],
    ["settings", { page: "settings" }],
    ["showHome", { page: "home" }],
    ["palette", { paletteOpen: true }],
    ["find", { findOpen: true }],
    ["unknown", {}],
  ])("%s while an account is shown", async (action, change) => {
    useUiStore.setState({ page: "trash" });
    showAccount("a");
    handleMenuAction(action);
    await settle();
    expect(ui()).toEqual({ page: "trash", paletteOpen: false, findOpen: false, ...change });
    // Leaving the shown account comes before a page change.
    expect(host.dispatched()).toEqual("page" in change ? [{ type: "showHome" }] : []);
  });

  it("find does nothing while no account is shown", () => {
    handleMenuAction("find");
    expect(ui().findOpen).toBe(false);
  });

  it("does nothing at all while locked", async () => {
    showAccount("a");
    lock();
    for (const action of ["addAccount", "palette", "find", "settings", "showHome"]) handleMenuAction(action);
    await settle();
    expect(ui()).toEqual({ page: "home", paletteOpen: false, findOpen: false });
    expect(host.dispatched()).toEqual([]);
  });
});

describe("useMenuActions", () => {
  const escape = () => {
    const key = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    act(() => void window.dispatchEvent(key));
    return key;
  };

  it("takes the host's actions until the layout goes, and Escape closes the palette before the find bar", async () => {
    const { unmount } = renderHook(() => useMenuActions());
    await settle();
    act(() => host.emit("vardeko://action", { action: "palette" }));
    useUiStore.setState({ findOpen: true });
    escape();
    expect(ui()).toMatchObject({ paletteOpen: false, findOpen: true });
    escape();
    expect(ui().findOpen).toBe(false);

    unmount();
    host.emit("vardeko://action", { action: "palette" });
    expect(ui().paletteOpen).toBe(false);
    expect(host.calls.filter((c) => c.cmd === "plugin:event|unlisten")).toHaveLength(1);
  });

  it("Escape that closes the find bar is used up and gives the keyboard back to the page, once", () => {
    renderHook(() => useMenuActions());
    showAccount("a");
    useUiStore.setState({ paletteOpen: true, findOpen: true });
    escape();
    expect(host.dispatched()).toEqual([]);
    expect(escape().defaultPrevented).toBe(true);
    escape();
    expect(ui().findOpen).toBe(false);
    expect(host.dispatched()).toEqual([{ type: "activate", id: "a" }]);
  });

  it("ends a subscription that is made only after the layout went", async () => {
    let finish: (id: number) => void = () => {};
    const listen = host.invoke.bind(host);
    vi.spyOn(host, "invoke").mockImplementation((cmd, args) =>
      cmd === "plugin:event|listen" ? new Promise((r) => (finish = r)) : listen(cmd, args),
    );
    const { unmount } = renderHook(() => useMenuActions());
    unmount();
    await settle();
    expect(host.invoke).not.toHaveBeenCalledWith("plugin:event|unlisten", expect.anything());
    finish(7);
    await settle();
    expect(host.invoke).toHaveBeenCalledWith("plugin:event|unlisten", { event: "vardeko://action", eventId: 7 });
  });

  it("warns once and goes on when there is no host to listen to", async () => {
    uninstallHost();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    renderHook(() => useMenuActions());
    await settle();
    expect(warn).toHaveBeenCalledExactlyOnceWith("menu actions unavailable");
    useUiStore.setState({ paletteOpen: true });
    escape();
    expect(ui().paletteOpen).toBe(false);
  });

  it("ignores Escape while locked", () => {
    renderHook(() => useMenuActions());
    useUiStore.setState({ paletteOpen: true });
    lock();
    escape();
    expect(ui().paletteOpen).toBe(true);
  });
});
