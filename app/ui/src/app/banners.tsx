import { RotateCwIcon, TriangleAlertIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { t } from "@/lib/texts";
import { sendCommand } from "@/state/actions";

interface BannerProps {
  id: string;
}

function Banner({ id, role, text }: BannerProps & { role: "alert" | "status"; text: string }) {
  return (
    <div
      role={role}
      className="flex h-10 shrink-0 items-center gap-2 border-b border-amber/30 bg-amber/15 px-4 text-sm"
    >
      <TriangleAlertIcon className="size-4 shrink-0 text-amber-dark" />
      <span className="min-w-0 flex-1 truncate">{text}</span>
      <Button size="sm" variant="secondary" onClick={() => void sendCommand({ type: "reload", id })}>
        <RotateCwIcon />
        {t.session.reload}
      </Button>
    </div>
  );
}

export function CrashedBanner({ id }: BannerProps) {
  return <Banner id={id} role="alert" text={t.session.crashedBanner} />;
}

export function UnhealthyBanner({ id }: BannerProps) {
  return <Banner id={id} role="status" text={t.session.unhealthyBanner} />;
}

export function FailedPanel({ id }: BannerProps) {
  return (
    <div className="flex h-full items-center justify-center px-8">
      <div className="flex max-w-sm flex-col items-center text-center">
        <TriangleAlertIcon className="size-10 text-destructive" />
        <h2 className="mt-4 text-lg font-semibold">{t.session.failedTitle}</h2>
        <p className="mt-2 text-sm text-muted-foreground">{t.session.failedBody}</p>
        <Button
          className="mt-5 h-11 rounded-xl px-6"
          onClick={() => void sendCommand({ type: "reload", id })}
        >
          <RotateCwIcon />
          {t.session.retry}
        </Button>
      </div>
    </div>
  );
}
