import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { accountView } from "@/test/accounts";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { WelcomePage } from "./WelcomePage";

beforeEach(() => {
  new FakeHost().install();
  useViewStore.setState({ ...initialViewFields(), ready: true });
  useUiStore.setState({ page: "home" });
});
afterEach(uninstallHost);

describe("WelcomePage", () => {
  it("greets a user whose accounts are all in the trash, and leads to the add page", async () => {
    useViewStore.setState({ accounts: [accountView("a", { trashedAt: 5 })] });
    render(<WelcomePage />);
    expect(screen.getByRole("heading", { name: "Chào mừng đến với Vardeko" })).toBeTruthy();
    expect(screen.queryByText("Chọn một tài khoản ở bên trái để bắt đầu.")).toBeNull();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Thêm tài khoản đầu tiên" }));
    });
    expect(useUiStore.getState().page).toBe("add");
  });

  it("asks to pick an account once one is outside the trash", () => {
    useViewStore.setState({ accounts: [accountView("a")] });
    render(<WelcomePage />);
    expect(screen.getByText("Chọn một tài khoản ở bên trái để bắt đầu.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  // The page lies under the active account's view, and shows through a view
  // whose page has ended: it must not ask for the account already picked.
  it.each(["crashed", "ready"] as const)(
    "asks for no account while one is active (%s)",
    (phase) => {
      useViewStore.setState({
        accounts: [accountView("a"), accountView("b")],
        sessions: { active: "a", phases: { a: phase }, detached: [] },
      });
      render(<WelcomePage />);
      expect(screen.queryByText("Chọn một tài khoản ở bên trái để bắt đầu.")).toBeNull();
    },
  );
});
