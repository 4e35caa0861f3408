import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { Logo } from "./Logo";
import { Button } from "./ui/button";
import { Dialog, DialogContent, DialogTitle } from "./ui/dialog";

beforeEach(() => {
  new FakeHost().install();
});
afterEach(() => {
  cleanup();
  uninstallHost();
});

describe("Button", () => {
  it("marks itself with its slot, variant and size, and lets later classes win", () => {
    render(
      <>
        <Button className="h-11 px-6" aria-label="a" />
        <Button variant="ghost" size="icon-sm" aria-label="b" />
      </>,
    );
    const a = screen.getByRole("button", { name: "a" });
    expect(a.dataset).toMatchObject({ slot: "button", variant: "default", size: "default" });
    expect(a.className).toContain("h-11");
    expect(a.className).not.toMatch(/\bh-9\b/);
    expect(a.className).not.toMatch(/\bpx-4\b/);
    expect(a.getAttribute("type")).toBe("button");
    const b = screen.getByRole("button", { name: "b" });
    expect(b.dataset).toMatchObject({ variant: "ghost", size: "icon-sm" });
  });
});

describe("Logo", () => {
  it.each([
    [{}, "/brand/vardeko-logo-ngang.svg", "Vardeko"],
    [{ mark: true }, "/brand/vardeko-mark.svg", "V"],
  ])("falls back to bold text when the image fails (%o)", (props, src, fallback) => {
    const { container } = render(<Logo {...props} />);
    const img = screen.getByAltText("Vardeko");
    expect(img.getAttribute("src")).toBe(src);
    expect(img.getAttribute("draggable")).toBe("false");
    fireEvent.error(img);
    expect(container.querySelector("img")).toBeNull();
    expect(container.textContent).toBe(fallback);
  });
});

describe("Dialog", () => {
  it("has a close button labelled for screen readers that asks the owner to close", async () => {
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent aria-describedby={undefined}>
          <DialogTitle>Tiêu đề</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Đóng" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    onOpenChange.mockClear();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
    await act(async () => {});
  });
});
