import { describe, expect, it, vi } from "vitest";
import type { HostBridge } from "@/lib/bridge";
import type { Notice, Snapshot, UiEvent } from "@/lib/types";
import { createViewStore, initialViewFields } from "./viewStore";

function snapshot(rev: number, active: string | null = null): Snapshot {
  const f = initialViewFields();
  return {
    rev,
    catalog: { recipes: [{ id: "zalo", name: "Zalo", color: "#0068FF", url: "", hosts: [] }] },
    accounts: { accounts: [] },
    sessions: { ...f.sessions, active },
    unread: f.unread,
    notifications: f.notifications,
    settings: f.settings,
    security: f.security,
    network: f.network,
  };
}

const unread = (rev: number, total: number): UiEvent => ({
  type: "stateChanged",
  rev,
  slice: { module: "unread", view: { counts: { a: total }, total } },
});
const notice = (rev: number): UiEvent => ({
  type: "notice",
  rev,
  notice: { kind: "error", error: { code: "storage_failed" } },
});

/** A host whose snapshot answers are released by the test, one request at a time. */
function setup() {
  const requests: { resolve(s: Snapshot): void; reject(e: unknown): void }[] = [];
  let push: (e: UiEvent) => void = () => {};
  const bridge: HostBridge = {
    snapshot: () => new Promise((resolve, reject) => requests.push({ resolve, reject })),
    dispatch: vi.fn(async () => {}),
    subscribe: vi.fn(async (handler) => {
      push = handler;
      return () => {};
    }),
    onAction: vi.fn(async () => () => {}),
  };
  const notices: Notice[] = [];
  const store = createViewStore({ bridge, showNotice: (n) => notices.push(n) });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return {
    store,
    bridge,
    notices,
    requests,
    push: (e: UiEvent) => push(e),
    settle,
    /** Answers the oldest open request and lets the store finish with it. */
    async answer(s: Snapshot) {
      const open = requests.shift();
      if (!open) throw new Error("no snapshot request open");
      open.resolve(s);
      await settle();
    },
  };
}

async function readyAt(rev: number) {
  const h = setup();
  const loaded = h.store.getState().init();
  await h.settle();
  await h.answer(snapshot(rev));
  await loaded;
  return h;
}

describe("ViewStore", () => {
  it("subscribes before it asks for the snapshot, and shares one first load", async () => {
    const h = setup();
    const first = h.store.getState().init();
    expect(h.store.getState().init()).toBe(first);
    await h.settle();
    expect(h.bridge.subscribe).toHaveBeenCalledTimes(1);
    expect(h.requests).toHaveLength(1);
    await h.answer(snapshot(4, "a"));
    await first;
    const s = h.store.getState();
    expect(s.ready).toBe(true);
    expect(s.rev).toBe(4);
    expect(s.sessions.active).toBe("a");
    expect(s.catalog.recipes).toHaveLength(1);
  });

  it("applies the next revision, drops repeats and older ones", async () => {
    const h = await readyAt(4);
    h.push(unread(5, 1));
    h.push(unread(5, 9));
    h.push(unread(3, 9));
    h.push(unread(6, 2));
    expect(h.store.getState().rev).toBe(6);
    expect(h.store.getState().unread.total).toBe(2);
    expect(h.requests).toHaveLength(0);
  });

  it("replaces the account list from the accounts slice and ignores unknown modules", async () => {
    const h = await readyAt(0);
    const account = { id: "a", name: "<b>x</b>" };
    h.push({ type: "stateChanged", rev: 1, slice: { module: "accounts", view: { accounts: [account] } } } as UiEvent);
    expect(h.store.getState().accounts).toEqual([account]);
    const before = h.store.getState().settings;
    h.push({ type: "stateChanged", rev: 2, slice: { module: "bridge", view: {} } } as unknown as UiEvent);
    expect(h.store.getState().rev).toBe(2);
    expect(h.store.getState().settings).toBe(before);
  });

  it("on a gap fetches one new snapshot, applies not the event, yet shows its notice once", async () => {
    const h = await readyAt(10);
    h.push(notice(12));
    h.push(unread(13, 5));
    expect(h.notices).toHaveLength(1);
    expect(h.requests).toHaveLength(1);
    expect(h.store.getState().rev).toBe(10);
    await h.answer(snapshot(13));
    expect(h.store.getState().rev).toBe(13);
    expect(h.store.getState().unread.total).toBe(0);
    expect(h.notices).toHaveLength(1);
  });

  it("replays events that came before the first snapshot, dropping what it contains", async () => {
    const h = setup();
    const loaded = h.store.getState().init();
    await h.settle();
    h.push(notice(3));
    h.push(unread(4, 1));
    h.push(unread(5, 7));
    await h.answer(snapshot(4));
    await loaded;
    expect(h.notices).toEqual([]);
    expect(h.store.getState().rev).toBe(5);
    expect(h.store.getState().unread.total).toBe(7);
  });

  it("keeps a newer store when an older snapshot arrives", async () => {
    const h = await readyAt(1);
    h.push(unread(3, 1)); // gap: asks for a snapshot
    h.push(unread(2, 4)); // events move on meanwhile
    h.push(unread(3, 5));
    await h.answer(snapshot(1));
    expect(h.store.getState().rev).toBe(3);
    expect(h.store.getState().unread.total).toBe(5);
  });

  it("a gap found while replaying joins the finishing request, which then asks once more", async () => {
    const h = setup();
    const loaded = h.store.getState().init();
    await h.settle();
    h.push(unread(9, 1)); // replayed after a snapshot at 5: a gap
    await h.answer(snapshot(5));
    await loaded;
    expect(h.requests).toHaveLength(1);
    await h.answer(snapshot(9));
    expect(h.store.getState().rev).toBe(9);
    expect(h.requests).toHaveLength(0);
  });

  it("catches up with an event that came while the snapshot was read before it", async () => {
    const h = await readyAt(10);
    h.push(unread(12, 1)); // gap: asks for a snapshot
    h.push(unread(13, 2)); // also a gap; joins the open request
    expect(h.requests).toHaveLength(1);
    await h.answer(snapshot(12)); // read before event 13
    expect(h.store.getState().rev).toBe(12);
    expect(h.requests).toHaveLength(1); // so it asks again by itself
    await h.answer(snapshot(13));
    expect(h.store.getState().rev).toBe(13);
    expect(h.requests).toHaveLength(0);
  });

  it("stops asking when a snapshot does not move on", async () => {
    const h = await readyAt(10);
    h.push(unread(20, 1));
    await h.answer(snapshot(10));
    expect(h.store.getState().rev).toBe(10);
    expect(h.requests).toHaveLength(0);
    // The next event still finds the gap and fetches again.
    h.push(unread(21, 1));
    expect(h.requests).toHaveLength(1);
  });

  it("on a failed refetch shows one error toast and keeps the older state", async () => {
    const h = await readyAt(2);
    h.push(unread(4, 1));
    h.requests.shift()?.reject(new Error("socket closed"));
    await h.settle();
    expect(h.notices).toEqual([
      { kind: "error", error: { code: "internal", detail: "Error: socket closed" } },
    ]);
    expect(h.store.getState().rev).toBe(2);
    h.push(unread(5, 1));
    expect(h.requests).toHaveLength(1);
  });

  it("a failed first load fails init, keeps what waits, and a later init starts afresh", async () => {
    const h = setup();
    const first = h.store.getState().init();
    await h.settle();
    h.push(unread(3, 3));
    h.requests.shift()?.reject({ code: "internal" });
    await expect(first).rejects.toEqual({ code: "internal" });
    expect(h.store.getState().ready).toBe(false);

    const second = h.store.getState().init();
    expect(second).not.toBe(first);
    await h.settle();
    await h.answer(snapshot(2));
    await second;
    expect(h.store.getState().unread.total).toBe(3);
    // One subscription for the store: each event arrives once.
    expect(h.bridge.subscribe).toHaveBeenCalledTimes(1);
  });

  it("a first load whose subscription failed subscribes again on the next init", async () => {
    const h = setup();
    vi.mocked(h.bridge.subscribe).mockRejectedValueOnce({ code: "internal" });
    await expect(h.store.getState().init()).rejects.toEqual({ code: "internal" });
    expect(h.requests).toHaveLength(0);
    const second = h.store.getState().init();
    await h.settle();
    await h.answer(snapshot(1));
    await second;
    expect(h.bridge.subscribe).toHaveBeenCalledTimes(2);
    expect(h.store.getState().ready).toBe(true);
  });

  it("ignores pushed values that are not events, and views that are not objects", async () => {
    const h = await readyAt(1);
    h.push(null as unknown as UiEvent);
    h.push({ type: "stateChanged", rev: "2" } as unknown as UiEvent);
    expect(h.store.getState().rev).toBe(1);
    const sessions = h.store.getState().sessions;
    h.push({ type: "stateChanged", rev: 2, slice: { module: "sessions", view: null } } as unknown as UiEvent);
    expect(h.store.getState().rev).toBe(2);
    expect(h.store.getState().sessions).toBe(sessions);
    expect(h.requests).toHaveLength(0);
  });
});
