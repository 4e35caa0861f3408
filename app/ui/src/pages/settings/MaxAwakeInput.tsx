import { useState, type KeyboardEvent } from "react";
import { Input } from "@/components/ui/input";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";

/** The largest limit the host's field holds; a larger number could only fail there. */
const MAX_LIMIT = 4_294_967_295;

const faceOf = (value: number | null) => (value === null || value === 0 ? "" : String(value));

export interface MaxAwakeInputProps {
  /** The stored limit; null and 0 both mean no limit. */
  value: number | null;
}

/**
 * The limit of accounts awake at once. Its owner builds it anew whenever the stored value changes;
 * until then it keeps the text the user typed.
 */
export function MaxAwakeInput({ value }: MaxAwakeInputProps) {
  const [text, setText] = useState(() => faceOf(value));

  const commit = async () => {
    const n = text === "" ? 0 : Number(text);
    if (!Number.isInteger(n) || n < 0 || n > MAX_LIMIT || n === (value ?? 0)) {
      setText(faceOf(value));
      return;
    }
    // A refused limit leaves the stored one; so does the field.
    if (!(await sendCommand({ type: "updateSettings", patch: { maxAwake: n } }))) {
      setText(faceOf(value));
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") e.currentTarget.blur();
  };

  return (
    <Input
      id="max-awake"
      className="w-36"
      inputMode="numeric"
      placeholder={t.settings.general.maxAwakePlaceholder}
      value={text}
      onChange={(e) => setText(e.target.value.replace(/[^0-9]/g, ""))}
      onBlur={() => void commit()}
      onKeyDown={onKeyDown}
    />
  );
}
