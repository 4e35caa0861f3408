import { useId, useMemo } from "react";
import { Button } from "@/components/ui/button";
import { FormField } from "@/components/ui/form-field";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { Switch } from "@/components/ui/switch";
import { t } from "@/lib/texts";
import { groupsOf } from "@/sidebar/accountHelpers";
import { useAccountLists } from "@/sidebar/useAccountLists";
import type { AccountEdits } from "./accountEdits";
import { useSelectAllOnFocus } from "./useSelectAllOnFocus";

export const ZOOM_MIN = 50;
export const ZOOM_MAX = 200;
const ZOOM_STEP = 10;
const ZOOM_RESET = 100;
const SLEEP_CHOICES = [15, 30, 60];

export interface TabProps {
  edits: AccountEdits;
  onChange(patch: Partial<AccountEdits>): void;
}

export function GeneralTab({ edits, onChange }: TabProps) {
  const ids = useId();
  const { visible } = useAccountLists();
  const groups = useMemo(() => groupsOf(visible), [visible]);
  const selectAllOnFocus = useSelectAllOnFocus();
  // A hand-set sleep time outside the choices is still shown as what it is.
  const sleepChoices =
    edits.sleepMinutes === null || SLEEP_CHOICES.includes(edits.sleepMinutes)
      ? SLEEP_CHOICES
      : [...SLEEP_CHOICES, edits.sleepMinutes].sort((a, b) => a - b);

  return (
    <div className="flex flex-col gap-4">
      <FormField label={t.accountSettings.name} htmlFor={ids + "name"}>
        <Input
          id={ids + "name"}
          data-autofocus
          value={edits.name}
          {...selectAllOnFocus}
          onChange={(e) => onChange({ name: e.target.value })}
        />
      </FormField>
      <FormField label={t.accountSettings.group} htmlFor={ids + "group"}>
        <Input
          id={ids + "group"}
          list={ids + "groups"}
          placeholder={t.accountSettings.groupPlaceholder}
          value={edits.group}
          onChange={(e) => onChange({ group: e.target.value })}
        />
        <datalist id={ids + "groups"}>
          {groups.map((g) => (
            <option key={g} value={g} />
          ))}
        </datalist>
      </FormField>
      <FormField label={t.accountSettings.zoom} htmlFor={ids + "zoom"}>
        <div className="flex items-center gap-3">
          <input
            id={ids + "zoom"}
            type="range"
            min={ZOOM_MIN}
            max={ZOOM_MAX}
            step={ZOOM_STEP}
            aria-label={t.accountSettings.zoom}
            value={edits.zoom}
            onChange={(e) => onChange({ zoom: Number(e.target.value) })}
            className="min-w-0 flex-1 accent-primary"
          />
          <span className="w-12 text-right text-sm tabular-nums">
            {t.accountSettings.zoomValue(edits.zoom)}
          </span>
          <Button
            variant="outline"
            size="sm"
            disabled={edits.zoom === ZOOM_RESET}
            onClick={() => onChange({ zoom: ZOOM_RESET })}
          >
            {t.accountSettings.zoomReset}
          </Button>
        </div>
      </FormField>
      <div className="flex items-start justify-between gap-4">
        <div className="flex flex-col gap-1">
          <label htmlFor={ids + "external"} className="text-sm font-medium">
            {t.accountSettings.openExternal}
          </label>
          <p className="text-xs text-muted-foreground">{t.accountSettings.openExternalHint}</p>
        </div>
        <Switch
          id={ids + "external"}
          checked={edits.openExternal}
          onCheckedChange={(openExternal) => onChange({ openExternal })}
        />
      </div>
      <FormField label={t.accountSettings.sleep} htmlFor={ids + "sleep"} hint={t.accountSettings.sleepHint}>
        <NativeSelect
          id={ids + "sleep"}
          value={edits.sleepMinutes === null ? "" : String(edits.sleepMinutes)}
          onChange={(e) =>
            onChange({ sleepMinutes: e.target.value === "" ? null : Number(e.target.value) })
          }
        >
          <option value="">{t.accountSettings.sleepNever}</option>
          {sleepChoices.map((m) => (
            <option key={m} value={String(m)}>
              {t.accountSettings.sleepAfter(m)}
            </option>
          ))}
        </NativeSelect>
      </FormField>
    </div>
  );
}
