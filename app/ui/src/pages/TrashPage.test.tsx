import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { accountView, RECIPES } from "@/test/accounts";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { TrashPage } from "./TrashPage";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  useViewStore.setState({
    ...initialViewFields(),
    ready: true,
    catalog: { recipes: RECIPES },
    accounts: [
      accountView("a", { name: "Bán hàng", trashedAt: 3 }),
      accountView("b", { name: "Nhà" }),
      accountView("c", { name: "Web", recipe: "custom", url: "https://chat.example.com:8443/x", trashedAt: 4 }),
    ],
  });
});
afterEach(uninstallHost);

const covers = () =>
  host.dispatched().filter((c) => (c as { type: string }).type === "cover");
const commands = () =>
  host.dispatched().filter((c) => (c as { type: string }).type !== "cover");

describe("TrashPage", () => {
  it("lists the trashed accounts in store order and restores one", () => {
    render(<TrashPage />);
    const rows = screen.getAllByRole("listitem");
    expect(rows.map((r) => r.querySelector("p")?.textContent)).toEqual(["Bán hàng", "Web"]);
    expect(screen.getByText("chat.example.com:8443")).toBeTruthy();
    fireEvent.click(screen.getAllByRole("button", { name: "Khôi phục" })[1] as HTMLElement);
    expect(commands()).toEqual([{ type: "restoreAccount", id: "c" }]);
  });

  it("says the trash is empty, with no empty-trash button", () => {
    useViewStore.setState({ accounts: [accountView("b")] });
    render(<TrashPage />);
    expect(screen.getByText("Thùng rác trống.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Dọn sạch thùng rác" })).toBeNull();
  });

  it("asks before deleting one account for good, closes at once, and covers the web views", async () => {
    const errorToast = vi.spyOn(toast, "error");
    host.answers.set("dispatch", (args) =>
      (args?.command as { type: string }).type === "purgeAccount"
        ? Promise.reject({ code: "account_not_found" })
        : null,
    );
    render(<TrashPage />);
    fireEvent.click(screen.getAllByRole("button", { name: "Xóa vĩnh viễn" })[0] as HTMLElement);
    const dialog = screen.getByRole("dialog", { name: "Xóa vĩnh viễn tài khoản này?" });
    expect(dialog.textContent).toContain(
      'Dữ liệu đăng nhập của "Bán hàng" sẽ bị xóa khỏi máy tính này và không khôi phục được.',
    );
    expect(screen.queryByRole("button", { name: "Đóng" })).toBeNull();
    expect(covers()).toEqual([{ type: "cover", covered: true }]);
    await act(async () => {
      fireEvent.click(screen.getAllByRole("button", { name: "Xóa vĩnh viễn" }).at(-1) as HTMLElement);
    });
    expect(commands()).toEqual([{ type: "purgeAccount", id: "a" }]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(covers()).toEqual([
      { type: "cover", covered: true },
      { type: "cover", covered: false },
    ]);
    expect(errorToast).toHaveBeenCalledWith("Không tìm thấy tài khoản.");
  });

  it("cancels without sending, and empties the whole trash after saying how many", async () => {
    render(<TrashPage />);
    fireEvent.click(screen.getAllByRole("button", { name: "Xóa vĩnh viễn" })[0] as HTMLElement);
    fireEvent.click(screen.getByRole("button", { name: "Hủy" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    fireEvent.click(screen.getByRole("button", { name: "Dọn sạch thùng rác" }));
    const dialog = screen.getByRole("dialog", { name: "Dọn sạch thùng rác?" });
    expect(dialog.textContent).toContain("2 tài khoản và toàn bộ dữ liệu đăng nhập");
    fireEvent.keyDown(dialog, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Dọn sạch thùng rác" }));
    const buttons = screen.getAllByRole("button", { name: "Dọn sạch thùng rác" });
    fireEvent.click(buttons.at(-1) as HTMLElement);
    expect(commands()).toEqual([{ type: "emptyTrash" }]);
  });
});
