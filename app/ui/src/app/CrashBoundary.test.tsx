import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { CrashBoundary } from "./CrashBoundary";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  // React logs caught render failures itself; keep the test output clean.
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallHost();
});

function Broken(): never {
  throw new Error("render went wrong");
}

describe("CrashBoundary", () => {
  it("shows its child while nothing fails", () => {
    render(
      <CrashBoundary>
        <p>fine</p>
      </CrashBoundary>,
    );
    expect(screen.getByText("fine")).toBeTruthy();
    expect(host.calls).toEqual([]);
  });

  it("reports once with the component stack, sends showHome and shows the crash panel", async () => {
    host.answers.set("dispatch", () => Promise.reject(new Error("ignored")));
    const reload = vi.fn();
    render(
      <CrashBoundary reload={reload}>
        <section>
          <Broken />
        </section>
      </CrashBoundary>,
    );
    const reports = host.calls.filter((c) => c.cmd === "ui_error");
    expect(reports).toHaveLength(1);
    const message = String(reports[0]?.args?.message);
    expect(message).toMatch(/^Error: render went wrong\n/);
    expect(message).toContain("Broken");
    expect(host.dispatched()).toEqual([{ type: "showHome" }]);

    const panel = screen.getByRole("alert");
    expect(panel.textContent).toContain("Giao diện gặp lỗi");
    expect(panel.textContent).toContain("Các tài khoản vẫn chạy bình thường.");
    fireEvent.click(screen.getByRole("button", { name: "Tải lại giao diện" }));
    expect(reload).toHaveBeenCalledTimes(1);
    await new Promise((r) => setTimeout(r, 0));
  });
});
