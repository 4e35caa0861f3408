// The global shortcut as the host reads it: an accelerator text such as
// "CommandOrControl+Shift+O", built from a key press and shown with the key names a Linux
// keyboard carries. The command key of the stored notation is Control on this desktop, so a
// Control press is stored as "CommandOrControl" and the Super (logo) key as "Super".

const NAMED_KEYS: Readonly<Record<string, string>> = {
  Space: "Space",
  Enter: "Enter",
  Tab: "Tab",
  Backspace: "Backspace",
  Delete: "Delete",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  Minus: "-",
  Equal: "=",
  Comma: ",",
  Period: ".",
  Slash: "/",
  Semicolon: ";",
  Quote: "'",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Backquote: "`",
};

/** The accelerator name of a physical key code, or null for a key the host cannot bind. */
export function keyNameOf(code: string): string | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1] as string;
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1] as string;
  m = /^F([1-9][0-9]?)$/.exec(code);
  if (m && Number(m[1]) <= 24) return code;
  return Object.hasOwn(NAMED_KEYS, code) ? (NAMED_KEYS[code] as string) : null;
}

export type KeyPress = Pick<KeyboardEvent, "code" | "metaKey" | "ctrlKey" | "altKey" | "shiftKey">;

/**
 * The accelerator of a key press, or null. Shift alone is not enough: a global shortcut must not
 * take a key the user types.
 */
export function acceleratorOf(e: KeyPress): string | null {
  const key = keyNameOf(e.code);
  if (key === null || !(e.metaKey || e.ctrlKey || e.altKey)) return null;
  const parts: string[] = [];
  if (e.ctrlKey) parts.push("CommandOrControl");
  if (e.metaKey) parts.push("Super");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  parts.push(key);
  return parts.join("+");
}

const MODIFIER_NAMES: Readonly<Record<string, string>> = {
  CommandOrControl: "Ctrl",
  Control: "Ctrl",
  Alt: "Alt",
  Shift: "Shift",
};

/** "CommandOrControl+Shift+O" as "Ctrl+Shift+O". */
export function acceleratorLabel(accelerator: string): string {
  return accelerator
    .split("+")
    .map((part) => (Object.hasOwn(MODIFIER_NAMES, part) ? MODIFIER_NAMES[part] : part))
    .join("+");
}
