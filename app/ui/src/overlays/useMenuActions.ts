// The front end's reaction to the host's UI actions (menu items it cannot carry out itself) and
// to the window-level Escape.

import { useEffect } from "react";
import { hostBridge } from "@/lib/bridge";
import { closeFind, goToPage } from "@/state/actions";
import { useUiStore } from "@/state/uiStore";
import { useViewStore } from "@/state/viewStore";

/** Acts on one UI action, reading the stores at this moment. Nothing happens while locked. */
export function handleMenuAction(action: string): void {
  const view = useViewStore.getState();
  if (view.security.locked) return;
  const ui = useUiStore.getState();
  switch (action) {
    case "addAccount":
      void goToPage("add");
      return;
    case "palette":
      ui.setPaletteOpen(true);
      return;
    case "find":
      if (view.sessions.active !== null) ui.setFindOpen(true);
      return;
    case "settings":
      void goToPage("settings");
      return;
    case "showHome":
      void goToPage("home");
      return;
    default:
      return;
  }
}

/** Escape anywhere closes the palette, else the find bar. Behind the lock screen it does nothing. */
export function handleEscape(event: KeyboardEvent): void {
  if (event.key !== "Escape") return;
  if (useViewStore.getState().security.locked) return;
  const ui = useUiStore.getState();
  if (ui.paletteOpen) {
    ui.setPaletteOpen(false);
  } else if (ui.findOpen) {
    // Used up, as in the find field: the bar hands the keyboard to the page as it closes.
    event.preventDefault();
    closeFind();
  }
}

/** Run once by the layout for the life of the page. */
export function useMenuActions(): void {
  useEffect(() => {
    let gone = false;
    let unlisten: (() => void) | undefined;
    hostBridge()
      .onAction(handleMenuAction)
      .then(
        (stop) => {
          // The layout may have gone while the subscription was being made.
          if (gone) stop();
          else unlisten = stop;
        },
        () => console.warn("menu actions unavailable"),
      );
    window.addEventListener("keydown", handleEscape);
    return () => {
      gone = true;
      unlisten?.();
      window.removeEventListener("keydown", handleEscape);
    };
  }, []);
}
