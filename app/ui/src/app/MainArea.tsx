import type { ReactNode } from "react";
import { useToastRoom } from "@/components/toastRoom";
import { FindBar } from "@/overlays/FindBar";
import { closeFind } from "@/state/actions";
import { useUiStore } from "@/state/uiStore";
import { useViewStore } from "@/state/viewStore";
import { CrashedBanner, FailedPanel, UnhealthyBanner } from "./banners";
import { useViewportReporter } from "./useViewportReporter";

export function MainArea({ children }: { children: ReactNode }) {
  const active = useViewStore((s) => s.sessions.active);
  const phase = useViewStore((s) => (active !== null ? s.sessions.phases?.[active] : undefined));
  const findOpen = useUiStore((s) => s.findOpen);
  const viewportRef = useViewportReporter();
  // The account's web view would hide the toasts: while one is shown, keep room for them below.
  const toastRoom = useToastRoom((s) => (active !== null ? s.room : 0));

  return (
    <main className="flex h-full min-w-0 flex-1 flex-col bg-background">
      {active !== null && phase === "crashed" && <CrashedBanner id={active} />}
      {active !== null && phase === "unhealthy" && <UnhealthyBanner id={active} />}
      {active !== null && findOpen && <FindBar key={active} id={active} onClose={closeFind} />}
      <div ref={viewportRef} data-slot="viewport" className="relative min-h-0 flex-1 overflow-auto">
        {active !== null && phase === "failed" ? <FailedPanel id={active} /> : children}
      </div>
      {toastRoom > 0 && (
        <div aria-hidden data-slot="toast-room" className="shrink-0" style={{ height: toastRoom }} />
      )}
    </main>
  );
}
