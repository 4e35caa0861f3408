import { useId } from "react";
import { t } from "@/lib/texts";
import type { MediaPolicy } from "@/lib/types";
import { cn } from "@/lib/utils";

const POLICIES: readonly MediaPolicy[] = ["ask", "allow", "deny"];

export function MediaTab({ value, onChange }: { value: MediaPolicy; onChange(media: MediaPolicy): void }) {
  const name = useId();
  return (
    <div className="flex flex-col gap-4">
      <p id={name + "note"} className="text-sm text-muted-foreground">
        {t.accountSettings.media.note}
      </p>
      <div role="radiogroup" aria-labelledby={name + "note"} className="flex flex-col gap-2">
        {POLICIES.map((policy) => (
          <label
            key={policy}
            className={cn(
              "flex items-center gap-3 rounded-lg border px-3 py-2.5 text-sm",
              value === policy && "border-primary bg-row-active",
            )}
          >
            <input
              type="radio"
              name={name}
              value={policy}
              checked={value === policy}
              onChange={() => onChange(policy)}
              className="accent-primary"
            />
            {t.accountSettings.media[policy]}
          </label>
        ))}
      </div>
    </div>
  );
}
