import { LoaderCircleIcon } from "lucide-react";
import { t } from "@/lib/texts";
import type { Probe } from "@/lib/types";

/** The outcome of the account's last proxy test, as the host reports it. */
export function ProbeStatus({ probe }: { probe: Probe | undefined }) {
  switch (probe?.state) {
    case "testing":
      return (
        <span role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
          <LoaderCircleIcon aria-hidden className="size-4 animate-spin" />
          {t.accountSettings.proxy.testing}
        </span>
      );
    case "ok":
      return (
        <span role="status" className="text-sm text-emerald">
          {t.accountSettings.proxy.ok(String(probe.ip))}
        </span>
      );
    case "failed":
      return (
        <span role="status" className="text-sm text-destructive">
          {t.accountSettings.proxy.failed(String(probe.detail))}
        </span>
      );
    default:
      return null;
  }
}
