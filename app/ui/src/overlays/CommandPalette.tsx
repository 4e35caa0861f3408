/** Slot for the command palette overlay; drawn by its own view later. */
export function CommandPalette() {
  return null;
}
