import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { useViewportReporter } from "./useViewportReporter";

let host: FakeHost;
let frames: Map<number, FrameRequestCallback>;
let observers: (() => void)[];
let box = { left: 0, top: 0, width: 800, height: 600 };

beforeEach(() => {
  host = new FakeHost().install();
  frames = new Map();
  observers = [];
  box = { left: 64, top: 0, width: 800, height: 600 };
  let next = 1;
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    frames.set(next, cb);
    return next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(private cb: () => void) {}
      observe() {
        observers.push(this.cb);
      }
      disconnect() {
        observers = observers.filter((o) => o !== this.cb);
      }
    },
  );
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(
    () => ({ ...box, x: box.left, y: box.top }) as DOMRect,
  );
});

afterEach(() => {
  cleanup();
  uninstallHost();
  vi.unstubAllGlobals();
});

function runFrame() {
  const pending = [...frames.values()];
  frames.clear();
  pending.forEach((cb) => cb(0));
}

const sent = () =>
  host.dispatched().map((c) => (c as { rect: { x: number; width: number; height: number } }).rect);

function Viewport() {
  const ref = useViewportReporter();
  return <div ref={ref} />;
}

describe("useViewportReporter", () => {
  it("measures once a frame after set-up, whatever the number of triggers", () => {
    render(<Viewport />);
    expect(sent()).toEqual([]);
    observers.forEach((o) => o());
    window.dispatchEvent(new Event("resize"));
    expect(frames.size).toBe(1);
    runFrame();
    expect(sent()).toEqual([{ x: 64, y: 0, width: 800, height: 600 }]);
  });

  it("sends only changed rectangles, fractions as measured", () => {
    render(<Viewport />);
    runFrame();
    window.dispatchEvent(new Event("resize"));
    runFrame();
    box = { ...box, top: 40, height: 559.5 };
    observers.forEach((o) => o());
    runFrame();
    expect(sent()).toEqual([
      { x: 64, y: 0, width: 800, height: 600 },
      { x: 64, y: 40, width: 800, height: 559.5 },
    ]);
  });

  it("does not resend a rectangle whose send failed, but sends the next one", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    host.answers.set("dispatch", () => Promise.reject(new Error("down")));
    render(<Viewport />);
    runFrame();
    await act(async () => {});
    expect(warn).toHaveBeenCalledWith("setViewport failed");
    window.dispatchEvent(new Event("resize"));
    runFrame();
    box = { ...box, width: 700 };
    window.dispatchEvent(new Event("resize"));
    runFrame();
    expect(sent().map((r) => r.width)).toEqual([800, 700]);
  });

  it("stops listening and cancels a pending frame when the element goes", () => {
    const view = render(<Viewport />);
    expect(frames.size).toBe(1);
    view.unmount();
    expect(frames.size).toBe(0);
    expect(observers).toEqual([]);
    window.dispatchEvent(new Event("resize"));
    expect(frames.size).toBe(0);
  });
});
