import { CircleCheckIcon, InfoIcon, Loader2Icon, OctagonXIcon, TriangleAlertIcon } from "lucide-react";
import { useState, type CSSProperties } from "react";
import { Toaster as Sonner } from "sonner";
import { useMeasureToastRoom } from "./toastRoom";

/**
 * The toast area, bottom right; only `showNotice` puts toasts here. The stack is always spread
 * out, so the room it needs under an account's web view does not change on hover.
 */
export function Toaster() {
  const [area, setArea] = useState<HTMLElement | null>(null);
  useMeasureToastRoom(area);
  return (
    <div ref={setArea} data-slot="toaster" className="contents">
      <Sonner
        expand
        theme="system"
        position="bottom-right"
        className="toaster group"
        duration={4000}
        visibleToasts={3}
        icons={{
          success: <CircleCheckIcon className="size-4" />,
          info: <InfoIcon className="size-4" />,
          warning: <TriangleAlertIcon className="size-4" />,
          error: <OctagonXIcon className="size-4" />,
          loading: <Loader2Icon className="size-4 animate-spin" />,
        }}
        style={
          {
            "--normal-bg": "var(--popover)",
            "--normal-text": "var(--popover-foreground)",
            "--normal-border": "var(--border)",
            "--border-radius": "var(--radius)",
          } as CSSProperties
        }
      />
    </div>
  );
}
