import { PlusIcon } from "lucide-react";
import { Logo } from "@/components/Logo";
import { Button } from "@/components/ui/button";
import { t } from "@/lib/texts";
import { useAccountLists } from "@/sidebar/useAccountLists";
import { goToPage } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";

/** The home page: a first step for a new user, else a hint to pick an account. */
export function WelcomePage() {
  const { visible } = useAccountLists();
  // While an account is active this page lies under its web view, and a view
  // whose page has ended lets it show through: no hint to pick one then.
  const picked = useViewStore((s) => s.sessions.active !== null);
  return (
    <div className="flex h-full items-center justify-center px-8">
      <div className="flex w-full max-w-md flex-col items-center text-center">
        <Logo large />
        {visible.length === 0 ? (
          <>
            <h1 className="mt-8 text-2xl font-semibold">{t.welcome.title}</h1>
            <p className="mt-3 text-[15px] leading-relaxed text-muted-foreground">
              {t.welcome.body}
            </p>
            <Button
              className="mt-8 h-12 gap-2 rounded-xl px-6 text-[15px]"
              onClick={() => void goToPage("add")}
            >
              <PlusIcon />
              {t.welcome.first}
            </Button>
          </>
        ) : (
          !picked && <p className="mt-8 text-[15px] text-muted-foreground">{t.welcome.pick}</p>
        )}
      </div>
    </div>
  );
}
