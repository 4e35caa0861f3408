/** Slot for the sidebar with the account list; drawn by its own view later. */
export function Sidebar() {
  return null;
}
