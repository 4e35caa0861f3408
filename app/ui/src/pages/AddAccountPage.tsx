import { AnimatePresence, motion } from "motion/react";
import { useState } from "react";
import { t } from "@/lib/texts";
import type { AccountView, Recipe } from "@/lib/types";
import { useAccountLists } from "@/sidebar/useAccountLists";
import { useViewStore } from "@/state/viewStore";
import { NewAccountForm } from "./add/NewAccountForm";
import { RecipeTile } from "./add/RecipeTile";
import { PageColumn, PageTitle } from "./PageColumn";

/** "Zalo" for the first Zalo account, "Zalo 3" when two are there already. */
export function suggestedName(recipe: Recipe, visible: readonly AccountView[]): string {
  const n = visible.filter((a) => a.recipe === recipe.id).length;
  return n === 0 ? recipe.name : recipe.name + " " + (n + 1);
}

export function AddAccountPage() {
  const recipes = useViewStore((s) => s.catalog.recipes);
  const { visible } = useAccountLists();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selected = recipes.find((r) => r.id === selectedId);

  return (
    <PageColumn>
      <PageTitle>{t.add.title}</PageTitle>
      <p className="mt-2 text-[15px] leading-relaxed text-muted-foreground">{t.add.help}</p>
      <div className="mt-6 grid grid-cols-2 gap-3 sm:grid-cols-3">
        {recipes.map((recipe) => (
          <RecipeTile
            key={recipe.id}
            recipe={recipe}
            selected={recipe.id === selectedId}
            onSelect={() => setSelectedId(recipe.id)}
          />
        ))}
      </div>
      {/* Another service gives a fresh form: the old one fades out before the new one comes. */}
      <AnimatePresence mode="wait">
        {selected && (
          <motion.div
            key={selected.id}
            className="mt-5"
            initial={{ opacity: 0, y: 8 }}
            animate={{ opacity: 1, y: 0 }}
            exit={{ opacity: 0 }}
            transition={{ duration: 0.18 }}
          >
            <NewAccountForm recipe={selected} suggestedName={suggestedName(selected, visible)} />
          </motion.div>
        )}
      </AnimatePresence>
    </PageColumn>
  );
}
