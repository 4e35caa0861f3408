import { useEffect, useState } from "react";
import { cn } from "@/lib/utils";

const two = (n: number) => String(n).padStart(2, "0");

/** "HH:MM" of minutes after midnight. */
export function timeText(minutes: number): string {
  return two(Math.floor(minutes / 60) % 24) + ":" + two(minutes % 60);
}

/** Minutes after midnight of a "H:MM" or "HH:MM" text, or null when it is not a time of day. */
export function minutesOfTime(text: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(text);
  if (!m) return null;
  const hour = Number(m[1]);
  const minute = Number(m[2]);
  return hour < 24 && minute < 60 ? hour * 60 + minute : null;
}

export interface TimeInputProps {
  /** Minutes after midnight. */
  value: number;
  onChange(minutes: number): void;
  label: string;
  className?: string;
}

/**
 * A time-of-day field; a text that is not a time (a cleared field) is ignored. It keeps what the
 * user is typing and shows the stored time again when that changes or the field is left.
 */
export function TimeInput({ value, onChange, label, className }: TimeInputProps) {
  const stored = timeText(value);
  const [text, setText] = useState(stored);
  useEffect(() => setText(stored), [stored]);
  return (
    <input
      type="time"
      aria-label={label}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const minutes = minutesOfTime(e.target.value);
        if (minutes !== null) onChange(minutes);
      }}
      onBlur={() => setText(stored)}
      className={cn(
        "h-9 rounded-md border border-input bg-transparent px-2 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50",
        className,
      )}
    />
  );
}
