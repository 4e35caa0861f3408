export interface FindBarProps {
  id: string;
}

/** Slot for the find bar of the shown account; drawn by its own view later. */
export function FindBar(_props: FindBarProps) {
  return null;
}
