import { describe, expect, it } from "vitest";
import { acceleratorLabel, acceleratorOf, keyNameOf } from "./accelerator";

const press = (code: string, mods = "") => ({
  code,
  metaKey: mods.includes("super"),
  ctrlKey: mods.includes("ctrl"),
  altKey: mods.includes("alt"),
  shiftKey: mods.includes("shift"),
});

describe("keyNameOf", () => {
  it.each([
    ["KeyA", "A"],
    ["KeyZ", "Z"],
    ["Digit0", "0"],
    ["F1", "F1"],
    ["F24", "F24"],
    ["ArrowUp", "Up"],
    ["Backslash", "\\"],
    ["Backquote", "`"],
    ["Space", "Space"],
    ["F25", null],
    ["F0", null],
    ["F01", null],
    ["Keya", null],
    ["KeyAB", null],
    ["Numpad1", null],
    ["Escape", null],
    ["ShiftLeft", null],
    ["toString", null],
    ["", null],
  ])("%s gives %s", (code, name) => {
    expect(keyNameOf(code)).toBe(name);
  });
});

describe("acceleratorOf", () => {
  it.each([
    [press("KeyO", "ctrl shift"), "CommandOrControl+Shift+O"],
    [press("KeyQ", "alt"), "Alt+Q"],
    [press("Digit1", "ctrl super shift"), "CommandOrControl+Super+Shift+1"],
    [press("F13", "super"), "Super+F13"],
    [press("Comma", "ctrl alt"), "CommandOrControl+Alt+,"],
    [press("KeyA", "shift"), null],
    [press("KeyA"), null],
    [press("Escape", "ctrl"), null],
    [press("ControlLeft", "ctrl"), null],
  ])("%o gives %s", (e, accelerator) => {
    expect(acceleratorOf(e)).toBe(accelerator);
  });
});

describe("acceleratorLabel", () => {
  it.each([
    ["CommandOrControl+Shift+O", "Ctrl+Shift+O"],
    ["Control+Alt+Shift+F13", "Ctrl+Alt+Shift+F13"],
    ["Alt+Space", "Alt+Space"],
    ["Super+K", "Super+K"],
  ])("%s shows as %s", (accelerator, label) => {
    expect(acceleratorLabel(accelerator)).toBe(label);
  });
});
