import { AnimatePresence, motion } from "motion/react";
import { lazy, Suspense } from "react";
import { WelcomePage } from "@/pages/WelcomePage";
import { useUiStore, type PageName } from "@/state/uiStore";
import { useViewStore } from "@/state/viewStore";

// The first screen is home: the other pages load when first opened, so the
// start-up script holds only what the first screen draws.
const AddAccountPage = lazy(() => import("@/pages/AddAccountPage").then((m) => ({ default: m.AddAccountPage })));
const SettingsPage = lazy(() => import("@/pages/SettingsPage").then((m) => ({ default: m.SettingsPage })));
const TrashPage = lazy(() => import("@/pages/TrashPage").then((m) => ({ default: m.TrashPage })));

/** While an account is shown the home page lies under its web view, whatever page was chosen. */
export function useShownPage(): PageName {
  const active = useViewStore((s) => s.sessions.active);
  const page = useUiStore((s) => s.page);
  return active !== null ? "home" : page;
}

function PageView({ page }: { page: PageName }) {
  switch (page) {
    case "add":
      return <AddAccountPage />;
    case "trash":
      return <TrashPage />;
    case "settings":
      return <SettingsPage />;
    default:
      return <WelcomePage />;
  }
}

export function PageSwitcher() {
  const page = useShownPage();
  return (
    // The first page is not animated; a change fades the old page out, then the new one in.
    <AnimatePresence mode="wait" initial={false}>
      <motion.div
        key={page}
        data-page={page}
        className="h-full"
        initial={{ opacity: 0, y: 6 }}
        animate={{ opacity: 1, y: 0 }}
        exit={{ opacity: 0 }}
        transition={{ duration: 0.15 }}
      >
        <Suspense fallback={null}>
          <PageView page={page} />
        </Suspense>
      </motion.div>
    </AnimatePresence>
  );
}
