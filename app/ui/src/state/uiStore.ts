// Local state of the page that the host never sees; lost when the page reloads.

import { create } from "zustand";

export type PageName = "home" | "add" | "trash" | "settings";

export interface UiState {
  page: PageName;
  group: string | null;
  paletteOpen: boolean;
  findOpen: boolean;
  setPage(page: PageName): void;
  setGroup(group: string | null): void;
  setPaletteOpen(open: boolean): void;
  setFindOpen(open: boolean): void;
}

export const useUiStore = create<UiState>()((set) => ({
  page: "home",
  group: null,
  paletteOpen: false,
  findOpen: false,
  setPage: (page) => set({ page }),
  setGroup: (group) => set({ group }),
  setPaletteOpen: (paletteOpen) => set({ paletteOpen }),
  setFindOpen: (findOpen) => set({ findOpen }),
}));
