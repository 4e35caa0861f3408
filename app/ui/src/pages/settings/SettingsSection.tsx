import type { ReactNode } from "react";
import { Label } from "@/components/ui/label";

export interface SettingsSectionProps {
  title: string;
  children: ReactNode;
}

/** A titled card of settings rows, the rows parted by thin lines. */
export function SettingsSection({ title, children }: SettingsSectionProps) {
  return (
    <section className="mt-8" aria-label={title}>
      <h2 className="mb-2 px-1 text-sm font-semibold text-muted-foreground">{title}</h2>
      <div className="divide-y rounded-xl border bg-card text-card-foreground">
        {children}
      </div>
    </section>
  );
}

export interface SettingsRowProps {
  title: string;
  hint?: string;
  /** The identifier of the row's control, which its title labels. */
  controlId?: string;
  children: ReactNode;
}

export function SettingsRow({ title, hint, controlId, children }: SettingsRowProps) {
  return (
    <div className="flex items-center justify-between gap-4 px-4 py-3.5">
      <div className="flex min-w-0 flex-col gap-1">
        {controlId !== undefined ? (
          <Label htmlFor={controlId}>{title}</Label>
        ) : (
          <span className="text-sm font-medium">{title}</span>
        )}
        {hint !== undefined && <p className="text-xs text-muted-foreground">{hint}</p>}
      </div>
      <div className="flex shrink-0 items-center gap-2">{children}</div>
    </div>
  );
}
