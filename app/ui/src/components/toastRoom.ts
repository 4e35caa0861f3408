// The account web views are drawn by the host above the page, over the viewport rectangle, so a
// toast there would be hidden. While toasts are shown the toast area measures how far up from the
// window's bottom they reach, and the main area keeps that much room under the viewport.

import { useEffect } from "react";
import { create } from "zustand";

interface ToastRoom {
  /** Height in px kept free at the bottom of the main area; 0 while no toast is shown. */
  room: number;
}

export const useToastRoom = create<ToastRoom>()(() => ({ room: 0 }));

// Space left above the highest toast.
const MARGIN = 12;

/** How far up from the window's bottom the toasts in `area` reach, margin included; 0 for none. */
export function toastExtent(area: Element): number {
  let top = 0;
  for (const list of area.querySelectorAll<HTMLElement>("[data-sonner-toaster]")) {
    const bottom = parseFloat(getComputedStyle(list).bottom) || 0;
    for (const toast of list.querySelectorAll<HTMLElement>("[data-sonner-toast]")) {
      // A leaving toast may slide under the web view; only the ones that stay need room.
      if (toast.dataset.removed === "true") continue;
      const offset = parseFloat(toast.style.getPropertyValue("--offset")) || 0;
      top = Math.max(top, bottom + offset + toast.offsetHeight);
    }
  }
  return top > 0 ? Math.ceil(top + MARGIN) : 0;
}

/** Keeps `useToastRoom` in step with the toasts drawn inside `area`. */
export function useMeasureToastRoom(area: HTMLElement | null): void {
  useEffect(() => {
    if (!area) return;
    let frame: number | null = null;
    const measure = () => {
      frame = null;
      const room = toastExtent(area);
      if (useToastRoom.getState().room !== room) useToastRoom.setState({ room });
    };
    const schedule = () => {
      if (frame === null) frame = requestAnimationFrame(measure);
    };
    const observer = new MutationObserver(schedule);
    observer.observe(area, { subtree: true, childList: true, attributes: true });
    schedule();
    return () => {
      observer.disconnect();
      if (frame !== null) cancelAnimationFrame(frame);
      useToastRoom.setState({ room: 0 });
    };
  }, [area]);
}
