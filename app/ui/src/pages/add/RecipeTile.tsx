import type { Recipe } from "@/lib/types";
import { cn } from "@/lib/utils";
import { AccountAvatar } from "@/sidebar/AccountAvatar";

export interface RecipeTileProps {
  recipe: Recipe;
  selected: boolean;
  onSelect(): void;
}

export function RecipeTile({ recipe, selected, onSelect }: RecipeTileProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onSelect}
      className={cn(
        "flex flex-col items-center gap-3 rounded-xl border bg-card px-4 py-5 text-card-foreground outline-none transition hover:-translate-y-0.5 hover:shadow-md focus-visible:ring-2 focus-visible:ring-ring",
        selected && "border-primary ring-2 ring-primary/40",
      )}
    >
      <AccountAvatar recipe={recipe.id} color={recipe.color} name="" size={56} />
      <span className="text-[15px] font-medium">{recipe.name}</span>
    </button>
  );
}
