import { MoonIcon } from "lucide-react";
import { WithTooltip } from "@/components/ui/tooltip";
import { t } from "@/lib/texts";
import type { Phase } from "@/lib/types";
import { cn } from "@/lib/utils";

/** The text of a phase worth showing; none for an account that is ready or has no session. */
export function phaseText(phase: Phase | null | undefined): string | null {
  switch (phase) {
    case "creating":
    case "loading":
      return t.sidebar.loading;
    case "failed":
      return t.sidebar.failed;
    case "crashed":
      return t.sidebar.crashed;
    case "unhealthy":
      return t.sidebar.unhealthy;
    case "sleeping":
      return t.sidebar.sleeping;
    default:
      return null;
  }
}

const MARKS: Partial<Record<Phase, string>> = {
  creating: "size-3.5 animate-spin rounded-full border-2 border-primary/25 border-t-primary",
  loading: "size-3.5 animate-spin rounded-full border-2 border-primary/25 border-t-primary",
  failed: "size-2.5 rounded-full bg-destructive",
  crashed: "size-2.5 rounded-full bg-amber",
  unhealthy: "size-2.5 rounded-full bg-amber",
};

export interface PhaseMarkProps {
  phase: Phase | null | undefined;
  className?: string;
}

/** A small status mark for an account's session. */
export function PhaseMark({ phase, className }: PhaseMarkProps) {
  const text = phaseText(phase);
  if (text === null || phase == null) return null;
  return (
    <WithTooltip label={text}>
      {phase === "sleeping" ? (
        <span
          role="status"
          aria-label={text}
          data-phase={phase}
          className={cn("inline-flex shrink-0 rounded-full bg-background p-px text-muted-foreground", className)}
        >
          <MoonIcon className="size-3.5" aria-hidden />
        </span>
      ) : (
        <span
          role="status"
          aria-label={text}
          data-phase={phase}
          className={cn("inline-block shrink-0", MARKS[phase], className)}
        />
      )}
    </WithTooltip>
  );
}
