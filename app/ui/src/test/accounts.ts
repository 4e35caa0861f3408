// Small builders of host views for view tests.

import type { AccountView, Recipe } from "@/lib/types";

export function accountView(id: string, fields: Partial<AccountView> = {}): AccountView {
  return {
    id,
    recipe: "zalo",
    name: "Tài khoản " + id,
    url: "https://chat.zalo.me/",
    createdAt: 1,
    trashedAt: null,
    group: null,
    hibernate: { kind: "never" },
    proxy: null,
    openExternal: false,
    zoom: 100,
    media: "ask",
    customCss: "",
    customJs: "",
    ...fields,
  };
}

export const RECIPES: Recipe[] = [
  { id: "zalo", name: "Zalo", color: "#0068FF", url: "https://chat.zalo.me/", hosts: [] },
  { id: "telegram", name: "Telegram", color: "#2AABEE", url: "https://web.telegram.org/", hosts: [] },
  { id: "custom", name: "Web khác", color: "#6E6E73", url: "", hosts: [] },
];
