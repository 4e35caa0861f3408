import { RotateCwIcon, TriangleAlertIcon } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { hostBridge } from "@/lib/bridge";
import { textOf } from "@/lib/errors";
import { t } from "@/lib/texts";
import { reportUiError } from "@/state/actions";

interface Props {
  children: ReactNode;
  /** Reloads the whole page; replaced in tests. */
  reload?: () => void;
}

interface State {
  failed: boolean;
}

function messageOf(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error) {
    return textOf((error as { message: unknown }).message);
  }
  return textOf(error);
}

/**
 * Catches a rendering failure anywhere below it: reports it with its component stack, takes the
 * shown account's web view out of the way and shows the crash panel until the page reloads.
 */
export class CrashBoundary extends Component<Props, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    reportUiError(new Error(messageOf(error) + "\n" + (info.componentStack ?? "")));
    hostBridge()
      .dispatch({ type: "showHome" })
      .catch(() => {});
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const reload = this.props.reload ?? (() => window.location.reload());
    return (
      <div
        role="alert"
        className="flex h-full items-center justify-center bg-background px-8"
      >
        <div className="flex max-w-sm flex-col items-center text-center">
          <TriangleAlertIcon className="size-10 text-amber" />
          <h1 className="mt-4 text-lg font-semibold">{t.crash.title}</h1>
          <p className="mt-2 text-sm text-muted-foreground">{t.crash.body}</p>
          <Button className="mt-5 h-11 rounded-xl px-6" onClick={reload}>
            <RotateCwIcon className="size-4" />
            {t.crash.reload}
          </Button>
        </div>
      </div>
    );
  }
}
