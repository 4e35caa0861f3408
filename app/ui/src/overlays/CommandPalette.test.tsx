import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { useUiStore } from "@/state/uiStore";
import { initialViewFields, useViewStore } from "@/state/viewStore";
import { accountView, RECIPES } from "@/test/accounts";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { renderUi } from "@/test/render";
import { CommandPalette } from "./CommandPalette";

// Ids from a hand-edited state file: nothing may read them as a selector.
const ODD = ['a b', 'x"]\'#y', "đ.c:d"];

let host: FakeHost;
let scrolled: Element[];
beforeEach(() => {
  host = new FakeHost().install();
  scrolled = [];
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolled.push(this);
  };
  useViewStore.setState({
    ...initialViewFields(),
    catalog: { recipes: RECIPES },
    accounts: ODD.map((id, i) => accountView(id, { name: "Tài khoản " + i })),
  });
  useUiStore.setState({ page: "settings", paletteOpen: true, findOpen: false });
});
afterEach(uninstallHost);

const isCover = (c: unknown) => (c as { type: string }).type === "cover";
/** The commands other than the cover, which the palette asks for while it is open. */
const sent = () => host.dispatched().filter((c) => !isCover(c));
const field = () => screen.getByRole("combobox");
const key = (k: string) => fireEvent.keyDown(field(), { key: k });
const highlighted = () => document.getElementById(field().getAttribute("aria-activedescendant") ?? "");

describe("CommandPalette", () => {
  it("points the field at the highlighted entry, wraps, and scrolls it into view, whatever the ids hold", () => {
    renderUi(<CommandPalette />);
    expect(screen.getByRole("dialog", { name: "Bảng lệnh" })).toBeTruthy();
    expect(document.activeElement).toBe(field());
    expect(highlighted()?.id).toBe("palette-account:" + ODD[0]);
    key("ArrowDown");
    expect(highlighted()?.id).toBe("palette-account:" + ODD[1]);
    expect(highlighted()?.getAttribute("aria-selected")).toBe("true");
    expect(scrolled.at(-1)).toBe(highlighted());
    key("ArrowUp");
    key("ArrowUp");
    expect(highlighted()?.textContent).toBe("Tạm dừng thông báo 1 giờ");

    // Typing starts again from the first entry.
    fireEvent.change(field(), { target: { value: "khoan 2" } });
    expect(screen.getAllByRole("option")).toHaveLength(1);
    expect(highlighted()?.id).toBe("palette-account:" + ODD[2]);
    key("Enter");
    expect(useUiStore.getState()).toMatchObject({ paletteOpen: false, page: "home" });
    expect(sent()).toEqual([{ type: "activate", id: ODD[2] }]);
  });

  it("keeps open on Enter with nothing listed; a click on an action runs it with the state of that moment", () => {
    renderUi(<CommandPalette />);
    fireEvent.change(field(), { target: { value: "zzz" } });
    expect(screen.getByText("Không có kết quả.")).toBeTruthy();
    expect(field().hasAttribute("aria-activedescendant")).toBe(false);
    key("Enter");
    expect(useUiStore.getState().paletteOpen).toBe(true);

    fireEvent.change(field(), { target: { value: "thanh bên" } });
    act(() => useViewStore.setState({ settings: { ...initialViewFields().settings, sidebar: "full" } }));
    fireEvent.click(screen.getByRole("option"));
    expect(useUiStore.getState().paletteOpen).toBe(false);
    expect(sent()).toEqual([{ type: "setSidebar", mode: "slim" }]);
  });

  it("page actions leave the shown account first", async () => {
    useViewStore.setState({ sessions: { active: ODD[0] as string, phases: {}, detached: [] } });
    renderUi(<CommandPalette />);
    fireEvent.change(field(), { target: { value: "thung rac" } });
    key("Enter");
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(sent()).toEqual([{ type: "showHome" }]);
    expect(useUiStore.getState().page).toBe("trash");
  });

  it("over an open dialog, asks for the cover once and keeps it until the dialog closes too", () => {
    const covers = () => host.dispatched().filter(isCover);
    useUiStore.setState({ paletteOpen: false });
    const Page = ({ dialog }: { dialog: boolean }) => (
      <>
        <Dialog open={dialog} onOpenChange={vi.fn()}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>x</DialogTitle>
          </DialogContent>
        </Dialog>
        <CommandPalette />
      </>
    );
    const { rerender } = renderUi(<Page dialog />);
    act(() => useUiStore.getState().setPaletteOpen(true));
    act(() => useUiStore.getState().setPaletteOpen(false));
    expect(covers()).toEqual([{ type: "cover", covered: true }]);
    rerender(<Page dialog={false} />);
    expect(covers()).toEqual([
      { type: "cover", covered: true },
      { type: "cover", covered: false },
    ]);
  });
});
