import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { announceUncovered, currentCoverCount, useCover } from "./cover";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => {
  cleanup();
  uninstallHost();
});

const covers = () => host.dispatched();

function Holder({ held }: { held: boolean }) {
  useCover(held);
  return null;
}

function Overlays({ dialog, palette, locked }: { dialog: boolean; palette: boolean; locked: boolean }) {
  return (
    <>
      <Dialog open={dialog} onOpenChange={() => {}}>
        <DialogContent>
          <DialogTitle>x</DialogTitle>
        </DialogContent>
      </Dialog>
      {palette && <Holder held />}
      <Holder held={locked} />
    </>
  );
}

describe("cover counter", () => {
  it.each([
    ["dialog, palette; close dialog first", ["dialog", "palette", "dialog", "palette"]],
    ["dialog, palette; close palette first", ["dialog", "palette", "palette", "dialog"]],
    ["palette, then lock; lift lock first", ["palette", "locked", "locked", "palette"]],
    ["palette, then lock; close palette first", ["palette", "locked", "palette", "locked"]],
  ] as const)("tells the host only at the edges: %s", (_name, toggles) => {
    const open = { dialog: false, palette: false, locked: false };
    const view = render(<Overlays {...open} />);
    expect(covers()).toEqual([]);
    toggles.forEach((which, i) => {
      open[which] = !open[which];
      view.rerender(<Overlays {...open} />);
      if (i < toggles.length - 1) expect(covers()).toEqual([{ type: "cover", covered: true }]);
    });
    expect(covers()).toEqual([
      { type: "cover", covered: true },
      { type: "cover", covered: false },
    ]);
    expect(currentCoverCount()).toBe(0);
  });

  it("releases a holder that goes away while held", () => {
    const view = render(<Holder held />);
    view.unmount();
    expect(covers()).toEqual([
      { type: "cover", covered: true },
      { type: "cover", covered: false },
    ]);
  });

  it("counts on when a send fails, with a console warning", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    host.answers.set("dispatch", () => Promise.reject(new Error("down")));
    const view = render(<Holder held />);
    await act(async () => {});
    expect(currentCoverCount()).toBe(1);
    expect(warn).toHaveBeenCalledWith("cover failed");
    view.unmount();
    expect(currentCoverCount()).toBe(0);
  });

  it("on start says uncovered only when nothing holds the cover", () => {
    announceUncovered();
    expect(covers()).toEqual([{ type: "cover", covered: false }]);
    render(<Holder held />);
    announceUncovered();
    expect(covers()).toEqual([
      { type: "cover", covered: false },
      { type: "cover", covered: true },
    ]);
  });
});
