import { toast } from "sonner";
import { hostBridge } from "@/lib/bridge";
import { errorText, normalizeError } from "@/lib/errors";
import { t } from "@/lib/texts";
import type { Notice } from "@/lib/types";

/**
 * The one way toasts appear. Texts from outside (the exported path) are passed to the toast as
 * plain strings, so they are shown as text and never read as markup.
 */
export function showNotice(notice: Notice): void {
  if (typeof notice !== "object" || notice === null) return;
  switch (notice.kind) {
    case "error":
      toast.error(errorText(normalizeError(notice.error)));
      return;
    case "logsExported":
      toast.success(t.settings.about.logsExported(String(notice.path)));
      return;
    case "reloadFailed": {
      // The page from before stays and works: said as such, with a way to try again.
      const id = String(notice.id);
      toast.error(t.session.reloadFailed, {
        action: { label: t.session.retry, onClick: () => void reload(id) },
      });
      return;
    }
    default:
      return;
  }
}

async function reload(id: string): Promise<void> {
  try {
    await hostBridge().dispatch({ type: "reload", id });
  } catch (e) {
    showNotice({ kind: "error", error: normalizeError(e) });
  }
}
