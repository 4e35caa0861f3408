/** Slot for a page of the main area; drawn by its own view later. */
export function WelcomePage() {
  return null;
}
