import { toast } from "sonner";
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
    default:
      return;
  }
}
