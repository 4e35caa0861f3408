import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { renderUi } from "@/test/render";
import { FindBar } from "./FindBar";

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

it("closes by Escape in the field and by its close button", () => {
  const onClose = vi.fn();
  renderUi(<FindBar id="a" onClose={onClose} />);
  fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
  fireEvent.click(screen.getByRole("button", { name: "Đóng thanh tìm" }));
  expect(onClose).toHaveBeenCalledTimes(2);
  expect(screen.getByRole("search")).toBeTruthy();
});
