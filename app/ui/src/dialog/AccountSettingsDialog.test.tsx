import { act, fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountView } from "@/lib/types";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { accountView, RECIPES } from "@/test/accounts";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { renderUi } from "@/test/render";
import { AccountSettingsDialog } from "./AccountSettingsDialog";

let host: FakeHost;
let closed: ReturnType<typeof vi.fn<() => void>>;
beforeEach(() => {
  host = new FakeHost().install();
  closed = vi.fn();
  setAccounts([
    accountView("a", {
      name: "Zalo Work",
      group: "Work",
      proxy: { kind: "http", host: "10.0.0.2", port: 3128, username: "u", hasPassword: true },
    }),
    accountView("b", { group: "Nhà" }),
  ]);
});
afterEach(uninstallHost);

function setAccounts(accounts: AccountView[]) {
  act(() => useViewStore.setState({ ...initialViewFields(), catalog: { recipes: RECIPES }, accounts }));
}
const change = (id: string, fields: Partial<AccountView>) =>
  act(() =>
    useViewStore.setState((s) => ({
      accounts: s.accounts.map((a) => (a.id === id ? { ...a, ...fields } : a)),
    })),
  );

/** Opens the dialog of an account, as the account list does; set by the rendered Owner. */
let openDialog: (id: string) => void;

function Owner({ id }: { id: string }) {
  const [open, setOpen] = useState<string | null>(id);
  openDialog = (next) => act(() => setOpen(next));
  return (
    <AccountSettingsDialog
      id={open}
      onClose={() => {
        closed();
        setOpen(null);
      }}
    />
  );
}

const sent = () => host.dispatched().filter((c) => (c as { type: string }).type !== "cover");
const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));
const tab = (name: string) => fireEvent.click(screen.getByRole("tab", { name }));
const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
const save = async () => {
  fireEvent.click(screen.getByRole("button", { name: "Lưu" }));
  await settle();
};

/**
 * Holds the host's answers to commands of `type` until the test gives them: `answer(true)`
 * accepts the oldest one held, `answer(false)` refuses it.
 */
function holdAnswers(type: string, refusal: string) {
  const held: ((accepted: boolean) => void)[] = [];
  host.answers.set("dispatch", (args) =>
    (args?.command as { type: string }).type === type
      ? new Promise((resolve, reject) =>
          held.push((accepted) => (accepted ? resolve(null) : reject({ code: refusal }))),
        )
      : null,
  );
  return async (accepted: boolean) => {
    const next = held.shift();
    if (next === undefined) throw new Error("no answer held");
    next(accepted);
    await settle();
  };
}

describe("AccountSettingsDialog", () => {
  it("opens on the general tab with the name focused; saving nothing just closes", async () => {
    renderUi(<Owner id="a" />);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Chung", "Mạng", "Quyền", "Nâng cao"]);
    expect(document.activeElement).toBe(field("Tên tài khoản"));
    type("Nhóm", " Work ");
    await save();
    expect(closed).toHaveBeenCalledTimes(1);
    expect(sent()).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("selects the whole name whenever it gains focus, by a click too", () => {
    renderUi(<Owner id="a" />);
    const name = field("Tên tài khoản");
    field("Nhóm").focus();
    // A click: the press focuses the field, then the engine puts the caret where it landed.
    fireEvent.mouseDown(name);
    name.focus();
    name.setSelectionRange(2, 2);
    fireEvent.mouseUp(name);
    expect([name.selectionStart, name.selectionEnd]).toEqual([0, "Zalo Work".length]);
    // A click in the field while it has the focus only moves the caret.
    fireEvent.mouseDown(name);
    name.setSelectionRange(3, 3);
    fireEvent.mouseUp(name);
    expect([name.selectionStart, name.selectionEnd]).toEqual([3, 3]);
  });

  it("sends only what the user changed, not what changed elsewhere meanwhile", async () => {
    renderUi(<Owner id="a" />);
    type("Tên tài khoản", "  Zalo Nhà ");
    fireEvent.change(screen.getByLabelText("Cho tài khoản ngủ khi không dùng"), { target: { value: "30" } });
    tab("Quyền");
    fireEvent.click(screen.getByRole("radio", { name: "Luôn chặn" }));
    tab("Chung");
    expect(field("Tên tài khoản").value).toBe("  Zalo Nhà ");
    // The zoom changes from the menu while the dialog is open.
    change("a", { zoom: 150 });
    await save();
    expect(sent()).toEqual([
      {
        type: "updateAccount",
        id: "a",
        patch: { name: "Zalo Nhà", hibernate: { kind: "afterIdle", minutes: 30 }, media: "deny" },
      },
    ]);
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it("stays open with the edits when the host refuses", async () => {
    host.answers.set("dispatch", (args) =>
      (args?.command as { type: string }).type === "updateAccount"
        ? Promise.reject({ code: "invalid_name" })
        : null,
    );
    renderUi(<Owner id="a" />);
    tab("Nâng cao");
    fireEvent.change(screen.getByLabelText("CSS tùy chỉnh"), { target: { value: "body{}" } });
    await save();
    expect(closed).not.toHaveBeenCalled();
    expect((screen.getByLabelText("CSS tùy chỉnh") as HTMLTextAreaElement).value).toBe("body{}");
  });

  it.each<[string, boolean, object]>([
    // The name sent is saved: typed back to its old value it is sent again.
    ["accepted", true, { name: "Zalo Work", group: "Nhà" }],
    // Nothing was saved: the name as opened needs no sending.
    ["refused", false, { group: "Nhà" }],
  ])("keeps edits typed while the host answers a save (%s)", async (_, accepted, patch) => {
    const answer = holdAnswers("updateAccount", "invalid_name");
    renderUi(<Owner id="a" />);
    type("Tên tài khoản", "Zalo Nhà");
    await save();
    expect((screen.getByRole("button", { name: "Lưu" }) as HTMLButtonElement).disabled).toBe(true);
    type("Tên tài khoản", "Zalo Work");
    type("Nhóm", "Nhà");
    // The host stores what it accepts before it answers.
    if (accepted) change("a", { name: "Zalo Nhà" });
    await answer(accepted);
    expect(closed).not.toHaveBeenCalled();
    expect([field("Tên tài khoản").value, field("Nhóm").value]).toEqual(["Zalo Work", "Nhà"]);

    await save();
    await answer(true);
    expect(sent()).toEqual([
      { type: "updateAccount", id: "a", patch: { name: "Zalo Nhà" } },
      { type: "updateAccount", id: "a", patch },
    ]);
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it.each<[string, string]>([
    ["another account", "b"],
    ["the same account opened again", "a"],
  ])("a save answered after its dialog closed leaves the dialog opened since alone (%s)", async (_, next) => {
    const answer = holdAnswers("updateAccount", "invalid_name");
    renderUi(<Owner id="a" />);
    type("Tên tài khoản", "Zalo Nhà");
    await save();
    fireEvent.click(screen.getByRole("button", { name: "Hủy" }));
    expect(closed).toHaveBeenCalledTimes(1);
    openDialog(next);
    type("Nhóm", "Mới");
    change("a", { name: "Zalo Nhà" });
    await answer(true);
    expect(closed).toHaveBeenCalledTimes(1);
    expect(field("Nhóm").value).toBe("Mới");
    expect((screen.getByRole("button", { name: "Lưu" }) as HTMLButtonElement).disabled).toBe(false);

    await save();
    await answer(true);
    expect(sent()).toEqual([
      { type: "updateAccount", id: "a", patch: { name: "Zalo Nhà" } },
      { type: "updateAccount", id: next, patch: { group: "Mới" } },
    ]);
    expect(closed).toHaveBeenCalledTimes(2);
  });

  it("zoom reset is disabled at 100 and sets 100 otherwise", () => {
    renderUi(<Owner id="a" />);
    const reset = screen.getByRole("button", { name: "Đặt lại 100%" }) as HTMLButtonElement;
    expect(reset.disabled).toBe(true);
    fireEvent.change(screen.getByRole("slider"), { target: { value: "120" } });
    expect(screen.getByText("120%")).toBeTruthy();
    fireEvent.click(reset);
    expect(screen.getByText("100%")).toBeTruthy();
  });

  it("closes by itself when the account is deleted for good, not when it is trashed", () => {
    renderUi(<Owner id="a" />);
    change("a", { trashedAt: 5 });
    expect(screen.getByRole("dialog")).toBeTruthy();
    setAccounts([accountView("b")]);
    expect(closed).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("network tab", () => {
  const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

  it("saves the proxy on its own, keeping or removing the stored password", async () => {
    renderUi(<Owner id="a" />);
    tab("Mạng");
    expect(field("Mật khẩu").placeholder).toBe("Để trống để giữ mật khẩu đã lưu");
    expect(button("Lưu proxy").disabled).toBe(true);
    expect(button("Kiểm tra").disabled).toBe(false);

    type("Cổng", "80a80");
    expect(field("Cổng").value).toBe("8080");
    expect(button("Kiểm tra").disabled).toBe(true);
    fireEvent.click(button("Lưu proxy"));
    await settle();
    fireEvent.click(button("Xóa mật khẩu"));
    expect(screen.getByText("Sẽ xóa mật khẩu đã lưu khi lưu proxy")).toBeTruthy();
    expect(field("Mật khẩu").disabled).toBe(true);
    fireEvent.click(button("Lưu proxy"));
    await settle();
    // Saved: Test comes back once nothing is changed.
    expect(button("Kiểm tra").disabled).toBe(false);
    fireEvent.click(button("Kiểm tra"));

    fireEvent.change(screen.getByLabelText("Loại proxy"), { target: { value: "none" } });
    fireEvent.click(button("Lưu proxy"));
    await settle();
    const base = { kind: "http", host: "10.0.0.2", port: 8080, username: "u" };
    expect(sent()).toEqual([
      { type: "setProxy", id: "a", proxy: base },
      { type: "setProxy", id: "a", proxy: { ...base, password: "" } },
      { type: "testProxy", id: "a" },
      { type: "setProxy", id: "a", proxy: null },
    ]);
    expect(closed).not.toHaveBeenCalled();
  });

  it.each<[string, boolean]>([
    ["accepted", true],
    ["refused", false],
  ])("keeps proxy edits typed while the host answers a save (%s)", async (_, accepted) => {
    const answer = holdAnswers("setProxy", "invalid_proxy");
    renderUi(<Owner id="a" />);
    tab("Mạng");
    type("Cổng", "8080");
    fireEvent.click(button("Lưu proxy"));
    await settle();
    expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([true, true]);
    type("Máy chủ", "proxy.example");
    type("Mật khẩu", "mới");
    await answer(accepted);
    // Shown but not saved: Save is there for it, and Test (which probes the saved proxy) waits.
    expect([field("Máy chủ").value, field("Cổng").value, field("Mật khẩu").value]).toEqual([
      "proxy.example",
      "8080",
      "mới",
    ]);
    expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([false, true]);

    // Back to what was sent: unchanged only if the host took it.
    type("Máy chủ", "10.0.0.2");
    type("Mật khẩu", "");
    expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([accepted, !accepted]);
    expect(sent()).toEqual([
      { type: "setProxy", id: "a", proxy: { kind: "http", host: "10.0.0.2", port: 8080, username: "u" } },
    ]);
  });

  it.each<[string, boolean]>([
    ["accepted", true],
    ["refused", false],
  ])("a proxy save outlives the tab being hidden while the host answers (%s)", async (_, accepted) => {
    const answer = holdAnswers("setProxy", "invalid_proxy");
    renderUi(<Owner id="a" />);
    tab("Mạng");
    type("Cổng", "8080");
    type("Mật khẩu", "mới");
    fireEvent.click(button("Lưu proxy"));
    await settle();
    type("Máy chủ", "proxy.example");
    tab("Quyền");
    tab("Mạng");
    // What was sent, still on its way: neither saved again nor tested.
    const shown = () => [field("Máy chủ").value, field("Cổng").value, field("Mật khẩu").value];
    expect(shown()).toEqual(["10.0.0.2", "8080", "mới"]);
    expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([true, true]);

    await answer(accepted);
    expect(shown()).toEqual(["10.0.0.2", "8080", accepted ? "" : "mới"]);
    expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([accepted, !accepted]);

    // A further save builds on the port sent, never the one the dialog opened with.
    type("Máy chủ", "proxy.example");
    fireEvent.click(button("Lưu proxy"));
    await answer(true);
    const proxy = { kind: "http", host: "10.0.0.2", port: 8080, username: "u", password: "mới" };
    const { password: _kept, ...without } = proxy;
    expect(sent()).toEqual([
      { type: "setProxy", id: "a", proxy },
      { type: "setProxy", id: "a", proxy: { ...(accepted ? without : proxy), host: "proxy.example" } },
    ]);
    // Shown again, the tab holds what was saved last, whatever the store still says.
    tab("Chung");
    tab("Mạng");
    expect(shown()).toEqual(["proxy.example", "8080", ""]);
    expect(button("Kiểm tra").disabled).toBe(false);
  });

  it.each<[string, string, string, object]>([
    ["a host", "Máy chủ", "proxy.example", { host: "proxy.example" }],
    ["only a password", "Mật khẩu", "mới", { password: "mới" }],
  ])(
    "a proxy the host comes to hold shows in fields left as they were, not over edits (%s typed)",
    async (_, name, value, typed) => {
      const answer = holdAnswers("setProxy", "invalid_proxy");
      renderUi(<Owner id="a" />);
      tab("Mạng");
      type("Cổng", "8080");
      fireEvent.click(button("Lưu proxy"));
      await settle();
      // Closed before the answer, and opened again from the proxy the store still holds.
      fireEvent.click(screen.getByRole("button", { name: "Hủy" }));
      openDialog("a");
      tab("Mạng");
      expect(field("Cổng").value).toBe("3128");
      // The host stores the proxy sent, then answers the closed dialog.
      const stored = { kind: "http", host: "10.0.0.2", port: 8080, username: "u", hasPassword: true } as const;
      change("a", { proxy: stored });
      await answer(true);
      expect(field("Cổng").value).toBe("8080");
      expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([true, false]);

      // Edits are the user's: a later change of the stored proxy leaves them, shows in the fields
      // left alone, and Test waits.
      type(name, value);
      change("a", { proxy: { ...stored, port: 9090 } });
      expect([field(name).value, field("Cổng").value]).toEqual([value, "9090"]);
      expect([button("Lưu proxy").disabled, button("Kiểm tra").disabled]).toEqual([false, true]);
      expect(screen.getByRole("dialog")).toBeTruthy();

      // A save sends the edit over the port stored since, not the one the form showed before.
      fireEvent.click(button("Lưu proxy"));
      await answer(true);
      const proxy = { kind: "http", host: "10.0.0.2", port: 8080, username: "u" };
      expect(sent()).toEqual([
        { type: "setProxy", id: "a", proxy },
        { type: "setProxy", id: "a", proxy: { ...proxy, port: 9090, ...typed } },
      ]);
    },
  );

  it("shows the probe, and Test waits while one runs", () => {
    renderUi(<Owner id="a" />);
    tab("Mạng");
    act(() => useViewStore.setState({ network: { probes: { a: { state: "testing" } } } }));
    expect(screen.getByRole("status").textContent).toBe("Đang kiểm tra…");
    expect(button("Kiểm tra").disabled).toBe(true);
    act(() => useViewStore.setState({ network: { probes: { a: { state: "failed", detail: "<b>timeout</b>" } } } }));
    expect(screen.getByRole("status").textContent).toBe("Không kết nối được: <b>timeout</b>");
    act(() => useViewStore.setState({ network: { probes: { a: { state: "ok", ip: "203.0.113.9" } } } }));
    expect(screen.getByRole("status").textContent).toBe("IP: 203.0.113.9");
  });

  it("Enter in a proxy field saves the dialog, not the proxy; another tab drops unsaved proxy edits", async () => {
    renderUi(<Owner id="a" />);
    type("Tên tài khoản", "Mới");
    tab("Mạng");
    type("Máy chủ", "proxy.example");
    tab("Quyền");
    tab("Mạng");
    expect(field("Máy chủ").value).toBe("10.0.0.2");
    fireEvent.submit(field("Máy chủ"));
    await settle();
    expect(sent()).toEqual([{ type: "updateAccount", id: "a", patch: { name: "Mới" } }]);
  });
});
