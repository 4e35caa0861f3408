import { ChevronDownIcon, ChevronUpIcon, XIcon, type LucideIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { WithTooltip } from "@/components/ui/tooltip";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";

export interface FindBarProps {
  id: string;
  onClose(): void;
}

function find(id: string, query: string, backwards: boolean): void {
  void sendCommand({ type: "find", id, query, backwards });
}

function BarButton({ label, icon: Icon, onClick }: { label: string; icon: LucideIcon; onClick(): void }) {
  return (
    <WithTooltip label={label}>
      <Button variant="ghost" size="icon-sm" aria-label={label} onClick={onClick}>
        <Icon aria-hidden />
      </Button>
    </WithTooltip>
  );
}

/** In-page search of the shown account. Each account gets a bar of its own. */
export function FindBar({ id, onClose }: FindBarProps) {
  const [query, setQuery] = useState("");

  // The account's page keeps its highlighted match until it is told to clear it.
  useEffect(() => () => find(id, "", false), [id]);

  return (
    <search
      role="search"
      data-slot="find-bar"
      className="flex h-12 shrink-0 items-center gap-2 border-b bg-background px-4"
    >
      <Input
        autoFocus
        value={query}
        placeholder={t.find.placeholder}
        aria-label={t.find.placeholder}
        className="h-8 max-w-80"
        onChange={(e) => {
          setQuery(e.target.value);
          find(id, e.target.value, false);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            if (e.nativeEvent.isComposing) return;
            e.preventDefault();
            find(id, query, e.shiftKey);
          } else if (e.key === "Escape") {
            // Marked as used: WebKit hands an unused key back to the window, which by then has
            // given the keyboard to the account's page, and the next key typed here is lost.
            e.preventDefault();
            onClose();
          }
        }}
      />
      <BarButton label={t.find.previous} icon={ChevronUpIcon} onClick={() => find(id, query, true)} />
      <BarButton label={t.find.next} icon={ChevronDownIcon} onClick={() => find(id, query, false)} />
      <div className="flex-1" />
      <BarButton label={t.find.close} icon={XIcon} onClick={onClose} />
    </search>
  );
}
