import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MainArea } from "@/app/MainArea";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { renderUi } from "@/test/render";
import { FindBar } from "./FindBar";
import { useMenuActions } from "./useMenuActions";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(uninstallHost);

const find = (id: string, query: string, backwards = false) => ({ type: "find", id, query, backwards });

it("sends every change, Enter and Shift+Enter, the buttons, and clears the page when it goes or moves", () => {
  const onClose = vi.fn();
  const { rerender, unmount } = renderUi(<FindBar id="a" onClose={onClose} />);
  const field = screen.getByRole("textbox", { name: "Tìm trong trang" });
  expect(document.activeElement).toBe(field);

  fireEvent.change(field, { target: { value: "a" } });
  fireEvent.change(field, { target: { value: "ab" } });
  fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
  fireEvent.keyDown(field, { key: "Enter" });
  fireEvent.click(screen.getByRole("button", { name: "Kết quả trước" }));
  fireEvent.click(screen.getByRole("button", { name: "Kết quả sau" }));
  fireEvent.change(field, { target: { value: "" } });
  expect(host.dispatched()).toEqual([
    find("a", "a"),
    find("a", "ab"),
    find("a", "ab", true),
    find("a", "ab"),
    find("a", "ab", true),
    find("a", "ab"),
    find("a", ""),
  ]);

  host.calls.length = 0;
  rerender(<FindBar id="b" onClose={onClose} />);
  unmount();
  expect(host.dispatched()).toEqual([find("a", ""), find("b", "")]);

  expect(onClose).not.toHaveBeenCalled();
});

it("closes by Escape in the field, which it uses up, and by its close button", () => {
  const onClose = vi.fn();
  renderUi(<FindBar id="a" onClose={onClose} />);
  expect(fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" })).toBe(false);
  fireEvent.click(screen.getByRole("button", { name: "Đóng thanh tìm" }));
  expect(onClose).toHaveBeenCalledTimes(2);
  expect(screen.getByRole("search")).toBeTruthy();
});

describe("in the main area", () => {
  // The layout's window-wide Escape runs too, as in the application.
  function Main() {
    useMenuActions();
    return <MainArea>{null}</MainArea>;
  }
  const show = (active: string | null) =>
    act(() => useViewStore.setState({ sessions: { active, phases: {}, detached: [] } }));
  const open = () => act(() => useUiStore.setState({ findOpen: true }));
  const activations = () => host.dispatched().filter((c) => (c as { type: string }).type === "activate");

  beforeEach(() => {
    useViewStore.setState(initialViewFields());
    useUiStore.setState({ findOpen: false });
  });

  it.each([
    ["Escape in its field", () => fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" })],
    ["its close button", () => fireEvent.click(screen.getByRole("button", { name: "Đóng thanh tìm" }))],
  ])("closing by %s gives the keyboard back to the shown account's page, once", (_, close) => {
    renderUi(<Main />);
    show("a");
    open();
    show("b");
    close();
    expect(screen.queryByRole("search")).toBeNull();
    expect(activations()).toEqual([{ type: "activate", id: "b" }]);
  });

  it("going away with the account it searched takes no focus", () => {
    renderUi(<Main />);
    show("a");
    open();
    show("b");
    expect(screen.getByRole("search")).toBeTruthy();
    show(null);
    expect(screen.queryByRole("search")).toBeNull();
    expect(activations()).toEqual([]);
  });
});
