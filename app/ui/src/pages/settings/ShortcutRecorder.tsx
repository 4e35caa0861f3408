import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Kbd } from "@/components/ui/kbd";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { acceleratorLabel, acceleratorOf } from "./accelerator";

const texts = t.settings.general;

export interface ShortcutRecorderProps {
  /** The stored accelerator; empty or null when no shortcut is set. */
  value: string | null;
}

/** Records the global shortcut from the next key press that has an accelerator. */
export function ShortcutRecorder({ value }: ShortcutRecorderProps) {
  const [recording, setRecording] = useState(false);
  const locked = useViewStore((s) => s.security.locked);
  // While recording every key is swallowed; once the app locks, the lock screen needs the keys.
  const listening = recording && !locked;

  useEffect(() => {
    if (locked) setRecording(false);
  }, [locked]);

  useEffect(() => {
    if (!listening) return;
    const onKeyDown = (e: KeyboardEvent) => {
      // Capture phase on the window: nothing else of the page sees the key, so Escape here does
      // not also close the palette or the find bar.
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.code === "Escape") {
        setRecording(false);
        return;
      }
      const accelerator = acceleratorOf(e);
      if (accelerator === null) return;
      setRecording(false);
      void sendCommand({ type: "updateSettings", patch: { globalShortcut: accelerator } });
    };
    window.addEventListener("keydown", onKeyDown, { capture: true });
    return () => window.removeEventListener("keydown", onKeyDown, { capture: true });
  }, [listening]);

  const hasValue = typeof value === "string" && value !== "";
  return (
    <>
      {recording ? (
        <span className="text-sm text-muted-foreground">{texts.shortcutRecording}</span>
      ) : hasValue ? (
        <Kbd className="h-7 px-2.5 text-sm">{acceleratorLabel(value)}</Kbd>
      ) : (
        <span className="text-sm text-muted-foreground">{texts.shortcutEmpty}</span>
      )}
      <Button variant="outline" size="sm" onClick={() => setRecording((r) => !r)}>
        {texts.shortcutRecord}
      </Button>
      {hasValue && !recording && (
        <Button
          variant="ghost"
          size="sm"
          onClick={() => void sendCommand({ type: "updateSettings", patch: { globalShortcut: "" } })}
        >
          {texts.shortcutClear}
        </Button>
      )}
    </>
  );
}
