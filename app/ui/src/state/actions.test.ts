import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { closeFind, goToPage, openAccount, reportUiError, sendCommand, toggleSidebarMode } from "./actions";
import { showNotice } from "./notices";
import { useUiStore } from "./uiStore";
import { initialViewFields, useViewStore } from "./viewStore";

let host: FakeHost;
let errorToast: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = new FakeHost().install();
  errorToast = vi.spyOn(toast, "error");
  useViewStore.setState(initialViewFields());
  useUiStore.setState({ page: "home" });
});
afterEach(uninstallHost);

const refuse = (code: string) => () => Promise.reject({ code });

describe("sendCommand", () => {
  it("answers true, or false with the error's text as a toast", async () => {
    expect(await sendCommand({ type: "lock" })).toBe(true);
    host.answers.set("dispatch", refuse("invalid_setting"));
    expect(await sendCommand({ type: "lock" })).toBe(false);
    expect(errorToast).toHaveBeenCalledExactlyOnceWith("Giá trị cài đặt chưa đúng.");
  });

  it("never rejects, even without a host", async () => {
    uninstallHost();
    expect(await sendCommand({ type: "lock" })).toBe(false);
    expect(errorToast).toHaveBeenCalledWith("Có lỗi không mong muốn.");
  });
});

describe("page helpers", () => {
  it("goToPage leaves the shown account first, and changes page even when that fails", async () => {
    await goToPage("trash");
    expect(host.dispatched()).toEqual([]);
    expect(useUiStore.getState().page).toBe("trash");

    useViewStore.setState({ sessions: { active: "a", phases: {}, detached: [] } });
    host.answers.set("dispatch", refuse("internal"));
    await goToPage("settings");
    expect(host.dispatched()).toEqual([{ type: "showHome" }]);
    expect(errorToast).toHaveBeenCalledTimes(1);
    expect(useUiStore.getState().page).toBe("settings");
  });

  it("openAccount sets home before the host answers, and stays there on a refusal", async () => {
    useUiStore.setState({ page: "settings" });
    host.answers.set("dispatch", refuse("account_not_found"));
    const sent = openAccount("a");
    expect(useUiStore.getState().page).toBe("home");
    expect(await sent).toBe(false);
    expect(host.dispatched()).toEqual([{ type: "activate", id: "a" }]);
    expect(useUiStore.getState().page).toBe("home");
  });

  it.each([
    ["a ready account", "a", "ready", [{ type: "activate", id: "a" }]],
    ["a crashed account", "a", "crashed", [{ type: "activate", id: "a" }]],
    ["a failed account, which activating would rebuild", "a", "failed", []],
    ["no account", null, "ready", []],
  ] as const)(
    "closeFind with %s shown closes the bar and focuses only a page that is there",
    (_, active, phase, sent) => {
      useUiStore.setState({ findOpen: true });
      useViewStore.setState({ sessions: { active, phases: { a: phase }, detached: [] } });
      closeFind();
      expect(useUiStore.getState().findOpen).toBe(false);
      expect(host.dispatched()).toEqual(sent);
    },
  );

  it("toggleSidebarMode asks for the other mode", async () => {
    await toggleSidebarMode();
    useViewStore.setState({ settings: { ...initialViewFields().settings, sidebar: "full" } });
    await toggleSidebarMode();
    expect(host.dispatched()).toEqual([
      { type: "setSidebar", mode: "full" },
      { type: "setSidebar", mode: "slim" },
    ]);
  });
});

describe("showNotice", () => {
  it("shows errors by code, exported logs with their path, and nothing for other kinds", () => {
    const success = vi.spyOn(toast, "success");
    showNotice({ kind: "error", error: { code: "webview_failed", detail: "<img src=x>" } });
    showNotice({ kind: "logsExported", path: "/home/u/Tải về/Vardeko-nhat-ky-1.zip" });
    showNotice({ kind: "other" } as never);
    expect(errorToast).toHaveBeenCalledExactlyOnceWith("Không mở được trang của tài khoản.");
    expect(success).toHaveBeenCalledExactlyOnceWith(
      "Đã lưu gói nhật ký vào /home/u/Tải về/Vardeko-nhat-ky-1.zip",
    );
  });

  it("says a failed reload left the page from before, and offers to try again", async () => {
    showNotice({ kind: "reloadFailed", id: "a1" });
    expect(errorToast).toHaveBeenCalledOnce();
    type Action = { action: { label: string; onClick: () => void } };
    const [text, options] = errorToast.mock.calls[0] as [string, Action];
    expect(text).toBe("Không tải lại được trang. Trang đang hiện là bản trước đó.");
    expect(options.action.label).toBe("Thử lại");
    options.action.onClick();
    await vi.waitFor(() => expect(host.dispatched()).toEqual([{ type: "reload", id: "a1" }]));
    // A refusal of the retry is said too.
    host.answers.set("dispatch", refuse("account_not_found"));
    options.action.onClick();
    await vi.waitFor(() =>
      expect(errorToast).toHaveBeenLastCalledWith("Không tìm thấy tài khoản."),
    );
  });
});

describe("reportUiError", () => {
  const reported = () => host.calls.filter((c) => c.cmd === "ui_error").map((c) => c.args?.message);

  it("sends name, message and stack of an error, or the text form of anything else", () => {
    const withStack = new RangeError("too far");
    withStack.stack = "at f (x.js:1)";
    const noStack = new Error("plain");
    noStack.stack = undefined;
    reportUiError(withStack);
    reportUiError(noStack);
    reportUiError("just text");
    reportUiError({ code: 1 });
    expect(reported()).toEqual([
      "RangeError: too far\nat f (x.js:1)",
      "Error: plain\n",
      "just text",
      "[object Object]",
    ]);
  });

  it("swallows a failed report and a missing host", async () => {
    host.answers.set("ui_error", () => Promise.reject(new Error("gone")));
    expect(() => reportUiError("x")).not.toThrow();
    uninstallHost();
    expect(() => reportUiError("x")).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
  });
});
