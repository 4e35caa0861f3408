// Helpers the views call to ask the host for changes and to move between pages.

import { hostBridge, invoke } from "@/lib/bridge";
import { normalizeError, textOf } from "@/lib/errors";
import type { UiCommand } from "@/lib/types";
import { showNotice } from "./notices";
import { useUiStore, type PageName } from "./uiStore";
import { useViewStore } from "./viewStore";

/** Sends a command; a refusal shows as an error toast. Never rejects. */
export async function sendCommand(command: UiCommand): Promise<boolean> {
  try {
    await hostBridge().dispatch(command);
    return true;
  } catch (e) {
    showNotice({ kind: "error", error: normalizeError(e) });
    return false;
  }
}

/** Changes the page; an account on show is left first so the page is not hidden under it. */
export async function goToPage(page: PageName): Promise<void> {
  if (useViewStore.getState().sessions.active !== null) {
    await sendCommand({ type: "showHome" });
  }
  useUiStore.getState().setPage(page);
}

export function openAccount(id: string): Promise<boolean> {
  useUiStore.getState().setPage("home");
  return sendCommand({ type: "activate", id });
}

/**
 * Closes the find bar and gives the keyboard focus back to the shown account's page: the bar's
 * field held it, and it does not cover the page, so no cover release brings it back. Activating
 * the shown account again only shows it once more, and the host focuses a view it shows. A failed
 * account has no page, and activating it would build it anew.
 */
export function closeFind(): void {
  useUiStore.getState().setFindOpen(false);
  const { active, phases } = useViewStore.getState().sessions;
  if (active !== null && phases[active] !== "failed") void sendCommand({ type: "activate", id: active });
}

export function toggleSidebarMode(): Promise<boolean> {
  const mode = useViewStore.getState().settings.sidebar === "slim" ? "full" : "slim";
  return sendCommand({ type: "setSidebar", mode });
}

function isErrorObject(value: unknown): value is { name: unknown; message: unknown; stack?: unknown } {
  if (value instanceof Error) return true;
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as { name?: unknown }).name === "string" &&
    typeof (value as { message?: unknown }).message === "string"
  );
}

/** The text sent to the host's log for a failure. */
export function uiErrorMessage(value: unknown): string {
  if (isErrorObject(value)) {
    const stack = typeof value.stack === "string" ? value.stack : "";
    return textOf(value.name) + ": " + textOf(value.message) + "\n" + stack;
  }
  return textOf(value);
}

/** Reports a failure to the host's log; fire and forget, a failed report is dropped. */
export function reportUiError(value: unknown): void {
  try {
    invoke("ui_error", { message: uiErrorMessage(value) }).catch(() => {});
  } catch {
    // Reporting must never raise a second failure.
  }
}
