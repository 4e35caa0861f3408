import { LoaderCircleIcon } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { useEffect, useState } from "react";
import { Logo } from "@/components/Logo";
import { Button } from "@/components/ui/button";
import { Dialog } from "@/components/ui/dialog";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";

const keep = (e: Event) => e.preventDefault();

/**
 * While the panel is shown: everything of the page but the panel is made inert (no focus by Tab, no
 * pointer), and every key press aimed outside the panel is stopped before any other listener
 * sees it, so nothing opened before the lock (palette, find bar, dialogs) can be driven from
 * behind it.
 */
function useOnlyPanelReachable(own: HTMLElement | null): void {
  useEffect(() => {
    if (own === null) return;
    const made: Element[] = [];
    for (const child of Array.from(document.body.children)) {
      if (child === own || child.contains(own) || child.hasAttribute("inert")) continue;
      child.setAttribute("inert", "");
      made.push(child);
    }
    const guard = (e: KeyboardEvent) => {
      if (e.target instanceof Node && own.contains(e.target)) return;
      e.stopImmediatePropagation();
      e.preventDefault();
      own.focus();
    };
    window.addEventListener("keydown", guard, true);
    return () => {
      window.removeEventListener("keydown", guard, true);
      for (const child of made) child.removeAttribute("inert");
    };
  }, [own]);
}

/** Covers the whole window while the application is locked. */
export function LockScreen() {
  const locked = useViewStore((s) => s.security.locked);
  const authenticating = useViewStore((s) => s.security.authenticating);
  const [panel, setPanel] = useState<HTMLDivElement | null>(null);
  useOnlyPanelReachable(panel);

  return (
    <Dialog open={locked} onOpenChange={() => {}}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Content
          ref={setPanel}
          data-slot="lock-screen"
          aria-describedby={undefined}
          onEscapeKeyDown={keep}
          onPointerDownOutside={keep}
          onInteractOutside={keep}
          className="fixed inset-0 z-[100] flex flex-col bg-background text-foreground outline-none"
        >
          <div data-drag-region className="h-[52px] shrink-0" />
          <div className="flex flex-1 flex-col items-center justify-center pb-[52px]">
            <Logo large mark />
            <DialogPrimitive.Title className="mt-6 text-xl font-semibold">{t.lock.title}</DialogPrimitive.Title>
            <p className="mt-2 text-sm text-muted-foreground">{t.lock.hint}</p>
            <Button
              className="mt-6 h-11 rounded-2xl px-8"
              disabled={authenticating}
              onClick={() => void sendCommand({ type: "unlock" })}
            >
              {authenticating && <LoaderCircleIcon aria-hidden className="animate-spin" />}
              {authenticating ? t.lock.unlocking : t.lock.unlock}
            </Button>
          </div>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </Dialog>
  );
}
