import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { renderUi } from "@/test/render";
import { CommandPalette } from "./CommandPalette";
import { LockScreen } from "./LockScreen";
import { useMenuActions } from "./useMenuActions";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  useViewStore.setState(initialViewFields());
  useUiStore.setState({ paletteOpen: false, findOpen: false });
});
afterEach(uninstallHost);

const security = (locked: boolean, authenticating = false) =>
  act(() =>
    useViewStore.setState({ security: { ...initialViewFields().security, locked, authenticating } }),
  );
const unlocks = () => host.dispatched().filter((c) => (c as { type: string }).type === "unlock");

function Page() {
  useMenuActions();
  return (
    <>
      <button type="button">behind</button>
      <CommandPalette />
      <LockScreen />
    </>
  );
}

it("follows the lock, sends unlock, and shows the wait while the system asks", () => {
  renderUi(<Page />);
  expect(screen.queryByRole("dialog")).toBeNull();
  security(true);
  fireEvent.click(screen.getByRole("button", { name: "Mở khóa" }));
  expect(unlocks()).toHaveLength(1);
  security(true, true);
  const waiting = screen.getByRole("button", { name: "Đang xác thực…" }) as HTMLButtonElement;
  expect(waiting.disabled).toBe(true);
  security(false);
  expect(screen.queryByRole("dialog")).toBeNull();
});

it("leaves nothing behind it reachable: keys stop at the lock, the rest of the page is inert", () => {
  renderUi(<Page />);
  act(() => useUiStore.getState().setPaletteOpen(true));
  const field = screen.getByRole("combobox");
  security(true);

  const lockPanel = screen.getByRole("dialog", { name: "Vardeko đang khóa" });
  expect(lockPanel.contains(document.activeElement)).toBe(true);
  const root = screen.getByText("behind").closest("body > *");
  expect(root?.hasAttribute("inert")).toBe(true);

  // A key aimed at the palette behind (or at nothing) reaches neither it nor the window.
  fireEvent.keyDown(field, { key: "ArrowDown" });
  fireEvent.keyDown(document.body, { key: "Escape" });
  fireEvent.keyDown(field, { key: "Enter" });
  expect(useUiStore.getState().paletteOpen).toBe(true);
  expect(document.activeElement && lockPanel.contains(document.activeElement)).toBe(true);

  security(false);
  expect(root?.hasAttribute("inert")).toBe(false);
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(useUiStore.getState().paletteOpen).toBe(false);
});
