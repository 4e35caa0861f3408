/** Slot for the reactions to menu and tray actions; filled in with the palette and find bar. */
export function useMenuActions(): void {}
