/** Slot for the lock screen overlay; drawn by its own view later. */
export function LockScreen() {
  return null;
}
