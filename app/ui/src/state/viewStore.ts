// The front end's copy of the host's view, kept in step by revision numbers.

import { create, type StoreApi, type UseBoundStore } from "zustand";
import { hostBridge, type HostBridge } from "@/lib/bridge";
import { normalizeError } from "@/lib/errors";
import type {
  AccountView,
  Catalog,
  NetworkView,
  Notice,
  NotificationsView,
  SecurityView,
  SessionsView,
  SettingsView,
  Snapshot,
  UiEvent,
  UnreadView,
} from "@/lib/types";
import { showNotice } from "./notices";

export interface ViewFields {
  ready: boolean;
  rev: number;
  catalog: Catalog;
  accounts: AccountView[];
  sessions: SessionsView;
  unread: UnreadView;
  notifications: NotificationsView;
  settings: SettingsView;
  security: SecurityView;
  network: NetworkView;
}

export interface ViewActions {
  /** Subscribes to view changes, then loads the first snapshot. One shared attempt at a time. */
  init(): Promise<void>;
  applyEvent(event: UiEvent): void;
  /** Loads a fresh snapshot; concurrent callers share the request in flight. */
  refetch(): Promise<void>;
}

export type ViewState = ViewFields & ViewActions;

export function initialViewFields(): ViewFields {
  return {
    ready: false,
    rev: -1,
    catalog: { recipes: [] },
    accounts: [],
    sessions: { active: null, phases: {}, detached: [] },
    unread: { counts: {}, total: 0 },
    notifications: { muted: [], pausedUntil: null, quiet: null, hideContent: false },
    settings: {
      sidebar: "slim",
      launchAtLogin: false,
      startHidden: false,
      globalShortcut: null,
      maxAwake: null,
      version: "",
    },
    security: {
      settings: { enabled: false, idleMinutes: null, onScreenLock: false },
      locked: false,
      authenticating: false,
    },
    network: { probes: {} },
  };
}

export interface ViewStoreDeps {
  bridge: HostBridge;
  showNotice(notice: Notice): void;
}

const SLICE_FIELDS = new Set([
  "sessions",
  "unread",
  "notifications",
  "settings",
  "security",
  "network",
]);

function accountsOf(view: unknown): AccountView[] {
  const list =
    typeof view === "object" && view !== null ? (view as { accounts?: unknown }).accounts : null;
  return Array.isArray(list) ? (list as AccountView[]) : [];
}

function revOf(event: unknown): number | null {
  if (typeof event !== "object" || event === null) return null;
  const rev = (event as { rev?: unknown }).rev;
  return typeof rev === "number" && Number.isFinite(rev) ? rev : null;
}

export function createViewStore(deps: ViewStoreDeps): UseBoundStore<StoreApi<ViewState>> {
  // Kept beside the store, not in it: nothing redraws when they change.
  let pending: UiEvent[] = [];
  let snapshotRequest: Promise<void> | null = null;
  let firstLoad: Promise<void> | null = null;
  // The one subscription of this store; kept across a failed first load so that a later attempt
  // does not listen a second time (every event would then arrive twice).
  let subscription: Promise<unknown> | null = null;
  // The highest revision of an event dropped for a gap while a snapshot request was open. The
  // snapshot may have been read before that event, and then the store must ask again: no later
  // event may come to show the gap.
  let missedRev = -1;

  return create<ViewState>()((set, get) => {
    const applySnapshot = (snap: Snapshot) => {
      if (snap.rev < get().rev) return;
      set({
        ready: true,
        rev: snap.rev,
        catalog: snap.catalog,
        accounts: accountsOf(snap.accounts),
        sessions: snap.sessions,
        unread: snap.unread,
        notifications: snap.notifications,
        settings: snap.settings,
        security: snap.security,
        network: snap.network,
      });
    };

    const refetchInBackground = () => {
      refetch().catch((e: unknown) => deps.showNotice({ kind: "error", error: normalizeError(e) }));
    };

    const refetch = (): Promise<void> => {
      if (snapshotRequest) return snapshotRequest;
      const revBefore = get().rev;
      const request = (async () => {
        const snap = await deps.bridge.snapshot();
        applySnapshot(snap);
        const queued = pending;
        pending = [];
        for (const event of queued) get().applyEvent(event);
        return snap.rev;
      })();
      // Forget the request once it has settled, after the replay above: a gap found during the
      // replay joins this request rather than starting another.
      const shared: Promise<void> = request.then(
        (snapRev) => {
          if (snapshotRequest === shared) snapshotRequest = null;
          const missed = missedRev;
          missedRev = -1;
          // Ask again only when this snapshot moved on, so a host whose snapshots never reach
          // the revision it announced cannot keep the store asking for ever.
          if (get().rev < missed && snapRev > revBefore) refetchInBackground();
        },
        (e: unknown) => {
          if (snapshotRequest === shared) snapshotRequest = null;
          missedRev = -1;
          throw e;
        },
      );
      snapshotRequest = shared;
      return shared;
    };

    const applyEvent = (event: UiEvent) => {
      const state = get();
      if (!state.ready) {
        pending.push(event);
        return;
      }
      const rev = revOf(event);
      if (rev === null || rev <= state.rev) return;
      if (event.type === "notice") deps.showNotice(event.notice);
      if (rev > state.rev + 1) {
        missedRev = Math.max(missedRev, rev);
        refetchInBackground();
        return;
      }
      if (event.type === "notice") {
        set({ rev });
        return;
      }
      const slice = (event as { slice?: { module?: unknown; view?: unknown } }).slice;
      const module = typeof slice === "object" && slice !== null ? slice.module : undefined;
      const view = slice?.view;
      // A view that is not an object is taken like an unknown module: only the revision moves,
      // so a broken message cannot take the views down.
      if (typeof view !== "object" || view === null) {
        set({ rev });
      } else if (module === "accounts") {
        set({ rev, accounts: accountsOf(view) });
      } else if (typeof module === "string" && SLICE_FIELDS.has(module)) {
        set({ rev, [module]: view } as Partial<ViewFields>);
      } else {
        set({ rev });
      }
    };

    const init = (): Promise<void> => {
      if (firstLoad) return firstLoad;
      const attempt = (async () => {
        subscription ??= deps.bridge.subscribe((event) => get().applyEvent(event));
        try {
          await subscription;
        } catch (e) {
          subscription = null;
          throw e;
        }
        await refetch();
      })();
      firstLoad = attempt.catch((e: unknown) => {
        firstLoad = null;
        throw e;
      });
      return firstLoad;
    };

    return { ...initialViewFields(), init, applyEvent, refetch };
  });
}

/** The page's one view store. */
export const useViewStore = createViewStore({ bridge: hostBridge(), showNotice });
