import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { accountView, RECIPES } from "@/test/accounts";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { AddAccountPage } from "./AddAccountPage";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  useViewStore.setState({ ...initialViewFields(), ready: true, catalog: { recipes: RECIPES } });
  useUiStore.setState({ page: "add" });
});
afterEach(uninstallHost);

const tile = (name: string) => screen.getByRole("button", { name });
const nameField = () => screen.getByLabelText("Tên tài khoản") as HTMLInputElement;
const submit = () => act(async () => fireEvent.click(screen.getByRole("button", { name: "Thêm và mở" })));

describe("AddAccountPage", () => {
  it("offers every service of the catalogue, and the form only once one is chosen", () => {
    render(<AddAccountPage />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Zalo",
      "Telegram",
      "Web khác",
    ]);
    expect(screen.queryByLabelText("Tên tài khoản")).toBeNull();
    fireEvent.click(tile("Telegram"));
    expect(tile("Telegram").getAttribute("aria-pressed")).toBe("true");
    expect(tile("Zalo").getAttribute("aria-pressed")).toBe("false");
    expect(document.activeElement).toBe(nameField());
    expect(screen.queryByLabelText("Địa chỉ web")).toBeNull();
  });

  it.each([
    [[], "Telegram"],
    [["telegram", "telegram", "zalo"], "Telegram 3"],
  ])("suggests a name from the untrashed accounts of the service (%o)", (recipes, suggested) => {
    useViewStore.setState({
      accounts: [
        ...recipes.map((recipe, i) => accountView(String(i), { recipe })),
        accountView("t", { recipe: "telegram", trashedAt: 9 }),
      ],
    });
    render(<AddAccountPage />);
    fireEvent.click(tile("Telegram"));
    expect(nameField().placeholder).toBe(suggested);
  });

  it("sends an empty name as empty, and goes home once the host accepts", async () => {
    render(<AddAccountPage />);
    fireEvent.click(tile("Zalo"));
    await submit();
    expect(host.dispatched()).toEqual([{ type: "createAccount", recipe: "zalo", name: "", url: null }]);
    expect(useUiStore.getState().page).toBe("home");
  });

  // [code the host answers, the field whose error line shows it]
  it.each([
    ["invalid_name", "Tên tài khoản", "Tên phải có từ 1 đến 60 ký tự."],
    ["invalid_url", "Địa chỉ web", "Địa chỉ web chưa đúng."],
    ["storage_failed", null, "Không lưu được dữ liệu của app."],
  ])("shows %s under the field it concerns and stays", async (code, field, text) => {
    let answer: (v: unknown) => void = () => {};
    host.answers.set("dispatch", () => new Promise((_, reject) => (answer = reject)));
    render(<AddAccountPage />);
    fireEvent.click(tile("Web khác"));
    fireEvent.change(nameField(), { target: { value: "  Công ty  " } });
    fireEvent.change(screen.getByLabelText("Địa chỉ web"), { target: { value: " chat.example.com " } });
    await submit();
    expect(screen.getByRole("button", { name: "Đang thêm…" })).toHaveProperty("disabled", true);
    expect(host.dispatched()).toEqual([
      { type: "createAccount", recipe: "custom", name: "Công ty", url: "chat.example.com" },
    ]);
    await act(async () => answer({ code, detail: "raw detail" }));

    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe(text);
    expect(screen.queryByText("raw detail")).toBeNull();
    for (const label of ["Tên tài khoản", "Địa chỉ web"]) {
      const input = screen.getByLabelText(label);
      // The line sits right under its field, and only that field is marked invalid.
      const under = input.nextElementSibling === alert;
      expect(under).toBe(label === field);
      expect(input.getAttribute("aria-invalid")).toBe(label === field ? "true" : null);
      if (label === field) expect(input.getAttribute("aria-describedby")).toBe(alert.id);
    }
    expect(useUiStore.getState().page).toBe("add");
    expect(nameField().value).toBe("  Công ty  ");
    expect(screen.getByRole("button", { name: "Thêm và mở" })).toHaveProperty("disabled", false);
  });

  it("gives a fresh form when another service is chosen", async () => {
    host.answers.set("dispatch", () => Promise.reject({ code: "invalid_name" }));
    render(<AddAccountPage />);
    fireEvent.click(tile("Zalo"));
    fireEvent.change(nameField(), { target: { value: "x".repeat(61) } });
    await submit();
    await screen.findByRole("alert");
    fireEvent.click(tile("Zalo"));
    expect(nameField().value).toBe("x".repeat(61));
    fireEvent.click(tile("Telegram"));
    await waitFor(() => expect(nameField().placeholder).toBe("Telegram"));
    expect(nameField().value).toBe("");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
