import { MotionConfig, useReducedMotion } from "motion/react";
import { useEffect, useState } from "react";
import { Toaster } from "@/components/Toaster";
import { announceUncovered } from "@/lib/cover";
import { errorTexts, t } from "@/lib/texts";
import { useViewStore } from "@/state/viewStore";
import { Layout } from "./Layout";

export function App() {
  const ready = useViewStore((s) => s.ready);
  const [loadFailed, setLoadFailed] = useState(false);
  // "user" alone only drops movement; under reduced motion fades and the rest jump to their end too.
  const reduceMotion = useReducedMotion() === true;

  useEffect(() => {
    // A reloaded page starts with nothing over the service views; the host may not know yet.
    announceUncovered();
    useViewStore
      .getState()
      .init()
      .catch(() => setLoadFailed(true));
  }, []);

  return (
    <MotionConfig reducedMotion="user" skipAnimations={reduceMotion}>
      {ready ? (
        <Layout />
      ) : (
        <div className="flex h-full items-center justify-center bg-background text-sm text-muted-foreground">
          {loadFailed ? errorTexts.internal : t.loadingApp}
        </div>
      )}
      <Toaster />
    </MotionConfig>
  );
}
