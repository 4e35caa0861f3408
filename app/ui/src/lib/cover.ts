// Page-wide count of the overlays that must be seen over the service web views. The host is told
// only when the count leaves 0 and when it returns to 0.

import { useEffect } from "react";
import { hostBridge } from "./bridge";

let coverCount = 0;

function sendCover(covered: boolean): void {
  hostBridge()
    .dispatch({ type: "cover", covered })
    .catch(() => console.warn("cover failed"));
}

export function acquireCover(): () => void {
  coverCount += 1;
  if (coverCount === 1) sendCover(true);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    coverCount -= 1;
    if (coverCount === 0) sendCover(false);
  };
}

/**
 * After the page reloads the host may still believe it is covered (the old page's overlays are
 * gone without having said so): with nothing open now, say so.
 */
export function announceUncovered(): void {
  if (coverCount === 0) sendCover(false);
}

export function currentCoverCount(): number {
  return coverCount;
}

/** Holds one count of the cover while `held` is exactly true. */
export function useCover(held: boolean): void {
  useEffect(() => {
    if (held !== true) return;
    return acquireCover();
  }, [held]);
}
