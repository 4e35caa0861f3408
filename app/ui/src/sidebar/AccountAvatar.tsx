import { cn } from "@/lib/utils";
import { BrandGlyph } from "./BrandGlyph";

export interface AccountAvatarProps {
  recipe: string;
  color: string;
  name: string;
  /** Edge length in px. */
  size?: number;
  className?: string;
}

/** The first letter of a custom account's name, or the service's mark, on its colour. */
export function AccountAvatar({ recipe, color, name, size = 36, className }: AccountAvatarProps) {
  // A whole code point, so a name that starts with an emoji or a rare letter is not cut in half.
  const first = recipe === "custom" ? [...name.trim()][0] : undefined;
  return (
    <div
      data-slot="account-avatar"
      aria-hidden
      className={cn(
        "flex shrink-0 items-center justify-center text-white shadow-sm ring-1 ring-black/5",
        className,
      )}
      style={{
        width: size,
        height: size,
        borderRadius: "28%",
        background: color,
        fontSize: size * 0.45,
      }}
    >
      {first !== undefined ? (
        <span className="leading-none font-semibold">{first.toUpperCase()}</span>
      ) : (
        <BrandGlyph recipe={recipe} size={size / 2} />
      )}
    </div>
  );
}
