import { useEffect, useState } from "react";
import { hostBridge } from "@/lib/bridge";
import type { Rect } from "@/lib/types";

/**
 * Tells the host where the account web views must sit: measures the element at most once per
 * animation frame and sends setViewport only when its rectangle changed. Returns the ref callback
 * for the element.
 */
export function useViewportReporter(): (element: HTMLElement | null) => void {
  const [element, setElement] = useState<HTMLElement | null>(null);

  useEffect(() => {
    if (!element) return;
    let last: Rect | null = null;
    let frame: number | null = null;

    const measure = () => {
      frame = null;
      const box = element.getBoundingClientRect();
      const rect: Rect = { x: box.left, y: box.top, width: box.width, height: box.height };
      if (
        last &&
        last.x === rect.x &&
        last.y === rect.y &&
        last.width === rect.width &&
        last.height === rect.height
      ) {
        return;
      }
      // Stored before sending: a failed send is not repeated for the same rectangle.
      last = rect;
      hostBridge()
        .dispatch({ type: "setViewport", rect })
        .catch(() => console.warn("setViewport failed"));
    };

    const schedule = () => {
      if (frame !== null) return;
      frame = requestAnimationFrame(measure);
    };

    schedule();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    observer?.observe(element);
    window.addEventListener("resize", schedule);

    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", schedule);
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
    };
  }, [element]);

  return setElement;
}
