// The front end's only way to the host: the IPC object that the host injects into the page.

import { normalizeError } from "./errors";
import type { Snapshot, UiAction, UiCommand, UiEvent } from "./types";

/** What the host's bootstrap script puts at `window.__vardeko`. */
export interface VardekoIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  callback(fn: (message: unknown) => void): number;
  drop(id: number): void;
  fire(id: number, payload: unknown): void;
}

declare global {
  interface Window {
    __vardeko?: VardekoIpc;
  }
}

export type Unlisten = () => void;

export interface HostBridge {
  snapshot(): Promise<Snapshot>;
  dispatch(command: UiCommand): Promise<void>;
  subscribe(handler: (event: UiEvent) => void): Promise<Unlisten>;
  onAction(handler: (action: UiAction) => void): Promise<Unlisten>;
}

export const UI_EVENT = "vardeko://ui";
export const ACTION_EVENT = "vardeko://action";

function ipc(): VardekoIpc {
  const found = typeof window === "undefined" ? undefined : window.__vardeko;
  if (!found || typeof found.invoke !== "function") {
    throw new Error("host bridge unavailable");
  }
  return found;
}

/** Calls a host command; a failure of any kind (including a missing bridge) rejects. */
export async function invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
  return ipc().invoke(cmd, args);
}

function payloadOf(message: unknown): unknown {
  return typeof message === "object" && message !== null
    ? (message as { payload?: unknown }).payload
    : undefined;
}

async function listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const host = ipc();
  const callbackId = host.callback((message) => handler(payloadOf(message)));
  let eventId: unknown;
  try {
    eventId = await host.invoke("plugin:event|listen", { event, handler: callbackId });
  } catch (e) {
    host.drop(callbackId);
    throw e;
  }
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    host.invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
    host.drop(callbackId);
  };
}

const SNAPSHOT_VIEWS = [
  "catalog",
  "accounts",
  "sessions",
  "unread",
  "notifications",
  "settings",
  "security",
  "network",
] as const;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** A broken answer must not reach the views: it would take the whole page down. */
function isSnapshot(value: unknown): value is Snapshot {
  return (
    isObject(value) &&
    typeof value.rev === "number" &&
    Number.isFinite(value.rev) &&
    SNAPSHOT_VIEWS.every((key) => isObject(value[key]))
  );
}

function createHostBridge(): HostBridge {
  return {
    async snapshot() {
      let answer: unknown;
      try {
        answer = await invoke("snapshot", {});
      } catch (e) {
        throw normalizeError(e);
      }
      if (!isSnapshot(answer)) {
        throw normalizeError(new Error("snapshot answer is not a snapshot"));
      }
      return answer;
    },
    async dispatch(command) {
      try {
        await invoke("dispatch", { command });
      } catch (e) {
        throw normalizeError(e);
      }
    },
    async subscribe(handler) {
      try {
        return await listen(UI_EVENT, (payload) => handler(payload as UiEvent));
      } catch (e) {
        throw normalizeError(e);
      }
    },
    async onAction(handler) {
      try {
        return await listen(ACTION_EVENT, (payload) => {
          const action =
            typeof payload === "object" && payload !== null
              ? (payload as { action?: unknown }).action
              : undefined;
          if (typeof action === "string") handler(action as UiAction);
        });
      } catch (e) {
        throw normalizeError(e);
      }
    },
  };
}

let shared: HostBridge | undefined;

/** The one bridge of the page, made on first use. */
export function hostBridge(): HostBridge {
  shared ??= createHostBridge();
  return shared;
}
