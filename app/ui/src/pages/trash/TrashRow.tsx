import { Button } from "@/components/ui/button";
import { t } from "@/lib/texts";
import type { AccountView, Recipe } from "@/lib/types";
import { AccountAvatar } from "@/sidebar/AccountAvatar";
import { accountSubtitle, recipeColor } from "@/sidebar/accountHelpers";
import { sendCommand } from "@/state/actions";

export interface TrashRowProps {
  account: AccountView;
  recipe: Recipe | undefined;
  /** Chooses this account for permanent deletion, which asks first. */
  onPurge(): void;
}

export function TrashRow({ account, recipe, onPurge }: TrashRowProps) {
  return (
    <li className="flex items-center gap-3 rounded-xl border bg-card p-3 text-card-foreground">
      <AccountAvatar
        recipe={account.recipe}
        color={recipeColor(recipe)}
        name={account.name}
        size={40}
      />
      <div className="min-w-0 flex-1">
        <p className="truncate font-medium">{account.name}</p>
        <p className="truncate text-sm text-muted-foreground">{accountSubtitle(account, recipe)}</p>
      </div>
      <Button
        variant="secondary"
        onClick={() => void sendCommand({ type: "restoreAccount", id: account.id })}
      >
        {t.trash.restore}
      </Button>
      <Button variant="ghost" className="text-destructive" onClick={onPurge}>
        {t.trash.purge}
      </Button>
    </li>
  );
}
