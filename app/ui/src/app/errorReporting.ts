import { reportUiError } from "@/state/actions";

/** Sends script errors and unhandled rejections outside rendering to the host's log. */
export function installErrorReporters(target: Window = window): void {
  target.addEventListener("error", (event: ErrorEvent) => {
    reportUiError(event.error ?? event.message);
  });
  target.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    reportUiError(event.reason);
  });
}
