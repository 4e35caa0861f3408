// Host views for the browser tests: the built-in services, an account record and a whole snapshot.

export const RECIPES = [
  { id: "zalo", name: "Zalo", color: "#0068FF", url: "", hosts: [] },
  { id: "telegram", name: "Telegram", color: "#27A7E7", url: "", hosts: [] },
  { id: "whatsapp", name: "WhatsApp", color: "#25D366", url: "", hosts: [] },
  { id: "messenger", name: "Facebook", color: "#0866FF", url: "", hosts: [] },
  { id: "custom", name: "Web khác", color: "#8E8E93", url: "", hosts: [] },
];

export function account(id, recipe, name, extra = {}) {
  return {
    id,
    recipe,
    name,
    url: "",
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
    ...extra,
  };
}

export function settingsView(fields = {}) {
  return {
    sidebar: "full",
    launchAtLogin: false,
    startHidden: false,
    globalShortcut: null,
    maxAwake: null,
    version: "0.1.0",
    ...fields,
  };
}

/** A snapshot at revision 1 holding `accounts`; `fields` replace whole views. */
export function snapshot(accounts, fields = {}) {
  return {
    rev: 1,
    catalog: { recipes: RECIPES },
    accounts: { accounts },
    sessions: { active: null, phases: {}, detached: [] },
    unread: { counts: {}, total: 0 },
    notifications: { muted: [], pausedUntil: null, quiet: null, hideContent: false },
    settings: settingsView(),
    security: {
      settings: { enabled: false, idleMinutes: null, onScreenLock: false },
      locked: false,
      authenticating: false,
    },
    network: { probes: {} },
    ...fields,
  };
}
