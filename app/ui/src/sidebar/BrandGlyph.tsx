import { GlobeIcon } from "lucide-react";

// Simple service marks of our own drawing: one filled path each on a 24-unit square, cut-outs by
// the even-odd rule, in the current colour.
const GLYPHS: Record<string, string> = {
  // A speech bubble with a Z cut out.
  zalo:
    "M6 3h12a4 4 0 0 1 4 4v8a4 4 0 0 1-4 4h-8l-4.5 3v-3.2A4 4 0 0 1 2 15V7a4 4 0 0 1 4-4z" +
    "M7.5 7.5h8.5v1.8l-5.8 4.9h5.8v1.8h-8.5v-1.8l5.8-4.9h-5.8z",
  // A disc with a paper plane cut out.
  telegram:
    "M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20z" +
    "M6 11.8l11.5-4.8-1.9 10-3.8-2.6-1.6 1.8.1-2.8 4.7-4-6 3.4z",
  // A ring-shaped bubble with a telephone receiver inside.
  whatsapp:
    "M12 2a10 10 0 1 1-5.1 18.6l-4.4 .9 1.2-4.2A10 10 0 0 1 12 2z" +
    "M12 4a8 8 0 1 0 0 16a8 8 0 1 0 0-16z" +
    "M9 7.5c.4 0 .7.2.8.6l.6 1.6c.1.3 0 .6-.2.8l-.6.7c.6 1.2 1.6 2.2 2.8 2.8l.7-.6c.2-.2.5-.3.8-.2" +
    "l1.6.6c.4.1.6.4.6.8v1c0 .8-.7 1.4-1.5 1.3C10.8 16.4 7.6 13.2 7.2 9c-.1-.8.5-1.5 1.3-1.5z",
  // A round bubble with a zigzag cut out.
  messenger:
    "M12 2.5c-5.3 0-9.5 4-9.5 9.1 0 2.8 1.3 5.2 3.3 6.9v3.5l3.2-1.8c.9.3 1.9.4 3 .4 5.3 0 9.5-4 9.5-9" +
    "S17.3 2.5 12 2.5z" +
    "M6.8 14.2l3.2-5 3 2.3 4.2-2.3-3.2 5-3-2.3z",
};

export interface BrandGlyphProps {
  recipe: string;
  /** Edge length in px. */
  size: number;
}

/** The mark of a known service, or a globe for anything else. */
export function BrandGlyph({ recipe, size }: BrandGlyphProps) {
  const path = Object.hasOwn(GLYPHS, recipe) ? GLYPHS[recipe] : undefined;
  if (path === undefined) {
    return <GlobeIcon data-glyph="globe" aria-hidden width={size} height={size} />;
  }
  return (
    <svg
      data-glyph={recipe}
      aria-hidden
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="currentColor"
    >
      <path fillRule="evenodd" d={path} />
    </svg>
  );
}
