// The shapes the host sends and accepts. The front end keeps these exactly as received.

export const ERROR_CODES = [
  "account_not_found",
  "unknown_recipe",
  "invalid_url",
  "invalid_name",
  "not_in_trash",
  "already_in_trash",
  "webview_failed",
  "storage_failed",
  "invalid_proxy",
  "invalid_setting",
  "shortcut_failed",
  "internal",
] as const;

export type ErrorCode = (typeof ERROR_CODES)[number];

export interface AppError {
  code: ErrorCode;
  detail?: string;
}

// ---- views ---------------------------------------------------------------------------------

export interface Recipe {
  id: string;
  name: string;
  color: string;
  url: string;
  hosts: string[];
}

export interface Catalog {
  recipes: Recipe[];
}

export type Hibernate = { kind: "never" } | { kind: "afterIdle"; minutes: number };
export type ProxyKind = "http" | "socks5";
export type MediaPolicy = "ask" | "allow" | "deny";

export interface Proxy {
  kind: ProxyKind;
  host: string;
  port: number;
  username: string | null;
  hasPassword: boolean;
}

export interface AccountView {
  id: string;
  recipe: string;
  name: string;
  url: string;
  createdAt: number;
  trashedAt: number | null;
  group: string | null;
  hibernate: Hibernate;
  proxy: Proxy | null;
  openExternal: boolean;
  zoom: number;
  media: MediaPolicy;
  customCss: string;
  customJs: string;
}

export interface AccountsView {
  accounts: AccountView[];
}

export type Phase =
  | "creating"
  | "loading"
  | "ready"
  | "unhealthy"
  | "failed"
  | "crashed"
  | "sleeping";

export interface SessionsView {
  active: string | null;
  phases: Record<string, Phase>;
  detached: string[];
}

export interface UnreadView {
  counts: Record<string, number>;
  total: number;
}

export interface QuietHours {
  start: number;
  end: number;
}

export interface NotificationsView {
  muted: string[];
  pausedUntil: number | null;
  quiet: QuietHours | null;
  hideContent: boolean;
}

export type SidebarMode = "slim" | "full";

export interface SettingsView {
  sidebar: SidebarMode;
  launchAtLogin: boolean;
  startHidden: boolean;
  globalShortcut: string | null;
  maxAwake: number | null;
  version: string;
}

export interface LockSettings {
  enabled: boolean;
  idleMinutes: number | null;
  onScreenLock: boolean;
}

export interface SecurityView {
  settings: LockSettings;
  locked: boolean;
  authenticating: boolean;
}

export type Probe =
  | { state: "testing" }
  | { state: "ok"; ip: string }
  | { state: "failed"; detail: string };

export interface NetworkView {
  probes: Record<string, Probe>;
}

export interface Snapshot {
  rev: number;
  catalog: Catalog;
  accounts: AccountsView;
  sessions: SessionsView;
  unread: UnreadView;
  notifications: NotificationsView;
  settings: SettingsView;
  security: SecurityView;
  network: NetworkView;
}

export type Slice =
  | { module: "accounts"; view: AccountsView }
  | { module: "sessions"; view: SessionsView }
  | { module: "unread"; view: UnreadView }
  | { module: "notifications"; view: NotificationsView }
  | { module: "settings"; view: SettingsView }
  | { module: "security"; view: SecurityView }
  | { module: "network"; view: NetworkView };

export type Notice =
  | { kind: "error"; error: AppError }
  | { kind: "logsExported"; path: string }
  | { kind: "reloadFailed"; id: string };

export type UiEvent =
  | { type: "stateChanged"; rev: number; slice: Slice }
  | { type: "notice"; rev: number; notice: Notice };

export type UiAction = "addAccount" | "palette" | "find" | "settings" | "showHome";

// ---- commands ------------------------------------------------------------------------------

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface AccountPatch {
  name?: string;
  group?: string;
  hibernate?: Hibernate;
  openExternal?: boolean;
  zoom?: number;
  media?: MediaPolicy;
  customCss?: string;
  customJs?: string;
}

export interface ProxyInput {
  kind: ProxyKind;
  host: string;
  port: number;
  username?: string | null;
  password?: string | null;
}

export interface SettingsPatch {
  launchAtLogin?: boolean;
  startHidden?: boolean;
  globalShortcut?: string;
  maxAwake?: number;
}

export type UiCommand =
  | { type: "createAccount"; recipe: string; name: string; url?: string | null }
  | { type: "renameAccount"; id: string; name: string }
  | { type: "updateAccount"; id: string; patch: AccountPatch }
  | { type: "setProxy"; id: string; proxy?: ProxyInput | null }
  | { type: "testProxy"; id: string }
  | { type: "reorderAccounts"; ids: string[] }
  | { type: "trashAccount"; id: string }
  | { type: "restoreAccount"; id: string }
  | { type: "purgeAccount"; id: string }
  | { type: "emptyTrash" }
  | { type: "activate"; id: string }
  | { type: "showHome" }
  | { type: "reload"; id: string }
  | { type: "setViewport"; rect: Rect }
  | { type: "cover"; covered: boolean }
  | { type: "find"; id: string; query: string; backwards: boolean }
  | { type: "zoom"; step: "in" | "out" | "reset" }
  | { type: "detach"; id: string }
  | { type: "attach"; id: string }
  | { type: "setMuted"; id: string; muted: boolean }
  | { type: "pauseNotifications"; minutes?: number | null }
  | { type: "setQuietHours"; quiet?: QuietHours | null }
  | { type: "setHideContent"; hide: boolean }
  | { type: "setSidebar"; mode: SidebarMode }
  | { type: "updateSettings"; patch: SettingsPatch }
  | { type: "setLock"; lock: LockSettings }
  | { type: "lock" }
  | { type: "unlock" }
  | { type: "openLogFolder" }
  | { type: "exportLogs" };
