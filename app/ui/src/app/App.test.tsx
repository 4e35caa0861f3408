import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Snapshot, UiEvent } from "@/lib/types";
import { FakeHost, uninstallHost } from "@/test/fakeHost";

// Each test loads the page's modules afresh: the stores are page-wide singletons.
async function loadApp() {
  vi.resetModules();
  const { App } = await import("./App");
  const { useUiStore } = await import("@/state/uiStore");
  const { initialViewFields } = await import("@/state/viewStore");
  return { App, useUiStore, initialViewFields };
}

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => {
  cleanup();
  uninstallHost();
});

function snapshotWith(
  fields: ReturnType<Awaited<ReturnType<typeof loadApp>>["initialViewFields"]>,
  rev: number,
  sessions: Snapshot["sessions"],
): Snapshot {
  return {
    rev,
    catalog: fields.catalog,
    accounts: { accounts: [] },
    sessions,
    unread: fields.unread,
    notifications: fields.notifications,
    settings: fields.settings,
    security: fields.security,
    network: fields.network,
  };
}

const push = (event: UiEvent) => act(() => host.emit("vardeko://ui", event));
const sessions = (rev: number, active: string | null, phase?: string): UiEvent =>
  ({
    type: "stateChanged",
    rev,
    slice: { module: "sessions", view: { active, phases: phase ? { a: phase } : {}, detached: [] } },
  }) as UiEvent;

describe("App", () => {
  it("shows the loading text, then the frame, and says uncovered on start", async () => {
    const { App, initialViewFields } = await loadApp();
    let answer: (s: Snapshot) => void = () => {};
    host.answers.set("snapshot", () => new Promise<Snapshot>((r) => (answer = r)));
    render(<App />);
    expect(screen.getByText("Đang khởi động…")).toBeTruthy();
    expect(host.dispatched()[0]).toEqual({ type: "cover", covered: false });

    await waitFor(() => expect(host.calls.some((c) => c.cmd === "snapshot")).toBe(true));
    await act(async () => answer(snapshotWith(initialViewFields(), 3, { active: null, phases: {}, detached: [] })));
    expect(screen.queryByText("Đang khởi động…")).toBeNull();
    expect(document.querySelector("[data-slot=viewport]")).toBeTruthy();
  });

  it("shows the internal error text when the first load fails, without retrying", async () => {
    const { App } = await loadApp();
    host.answers.set("snapshot", () => Promise.reject(new Error("no state")));
    render(<App />);
    await screen.findByText("Có lỗi không mong muốn.");
    expect(host.calls.filter((c) => c.cmd === "snapshot")).toHaveLength(1);
  });

  it("shows the active account's phase: banners above the viewport, retry panel inside it", async () => {
    const { App, initialViewFields } = await loadApp();
    host.answers.set("snapshot", () =>
      snapshotWith(initialViewFields(), 1, { active: "a", phases: { a: "ready" }, detached: [] }),
    );
    render(<App />);
    await waitFor(() => expect(document.querySelector("[data-slot=viewport]")).toBeTruthy());
    expect(screen.queryByRole("alert")).toBeNull();

    await push(sessions(2, "a", "crashed"));
    expect(screen.getByRole("alert").textContent).toContain("Trang bị dừng, bấm Tải lại.");
    await push(sessions(3, "a", "unhealthy"));
    expect(within(screen.getByRole("main")).getByRole("status").textContent).toContain("Trang có thể đã ngừng cập nhật tin mới");
    expect(screen.queryByRole("alert")).toBeNull();
    await push(sessions(4, "a", "failed"));
    const viewport = document.querySelector("[data-slot=viewport]");
    expect(viewport?.textContent).toContain("Không mở được trang");
    fireEvent.click(screen.getByRole("button", { name: "Thử lại" }));
    expect(host.dispatched().at(-1)).toEqual({ type: "reload", id: "a" });
  });

  it("shows home while an account is active, and the chosen page again once it is left", async () => {
    const { App, useUiStore, initialViewFields } = await loadApp();
    host.answers.set("snapshot", () =>
      snapshotWith(initialViewFields(), 1, { active: "a", phases: { a: "ready" }, detached: [] }),
    );
    useUiStore.getState().setPage("settings");
    render(<App />);
    await waitFor(() => expect(document.querySelector("[data-page=home]")).toBeTruthy());
    await push(sessions(2, null));
    await waitFor(() => expect(document.querySelector("[data-page=settings]")).toBeTruthy());
  });

  it("shows notices as toasts, with outside text as plain text", async () => {
    const { App, initialViewFields } = await loadApp();
    host.answers.set("snapshot", () =>
      snapshotWith(initialViewFields(), 1, { active: null, phases: {}, detached: [] }),
    );
    render(<App />);
    await waitFor(() => expect(document.querySelector("[data-slot=viewport]")).toBeTruthy());
    await push({ type: "notice", rev: 2, notice: { kind: "error", error: { code: "invalid_proxy", detail: "<b>d</b>" } } });
    await push({ type: "notice", rev: 3, notice: { kind: "logsExported", path: '<img src=x onerror="boom()">.zip' } });
    // Let the toast area mount its toasts.
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(screen.getByText("Thông tin proxy chưa đúng.")).toBeTruthy();
    expect(screen.getByText('Đã lưu gói nhật ký vào <img src=x onerror="boom()">.zip')).toBeTruthy();
    expect(document.querySelector("img[src=x]")).toBeNull();
    expect(document.body.textContent).not.toContain("<b>d</b>");
  });
});
