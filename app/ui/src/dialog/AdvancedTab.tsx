import { TriangleAlertIcon } from "lucide-react";
import { useId } from "react";
import { FormField } from "@/components/ui/form-field";
import { Textarea } from "@/components/ui/textarea";
import { t } from "@/lib/texts";
import type { TabProps } from "./GeneralTab";

export function AdvancedTab({ edits, onChange }: TabProps) {
  const ids = useId();
  return (
    <div className="flex flex-col gap-4">
      <div
        role="note"
        className="flex gap-2 rounded-lg border border-amber/30 bg-amber/15 p-3 text-xs"
      >
        <TriangleAlertIcon aria-hidden className="size-4 shrink-0 text-amber" />
        <span>{t.accountSettings.advanced.warning}</span>
      </div>
      <FormField label={t.accountSettings.advanced.css} htmlFor={ids + "css"}>
        <Textarea
          id={ids + "css"}
          spellCheck={false}
          value={edits.customCss}
          onChange={(e) => onChange({ customCss: e.target.value })}
        />
      </FormField>
      <FormField label={t.accountSettings.advanced.js} htmlFor={ids + "js"}>
        <Textarea
          id={ids + "js"}
          spellCheck={false}
          value={edits.customJs}
          onChange={(e) => onChange({ customJs: e.target.value })}
        />
      </FormField>
    </div>
  );
}
