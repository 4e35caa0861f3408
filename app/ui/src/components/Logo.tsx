import { useState } from "react";
import { t } from "@/lib/texts";
import { cn } from "@/lib/utils";

export interface LogoProps {
  large?: boolean;
  mark?: boolean;
  className?: string;
}

/** The brand image; if it cannot load, the product name in bold stands in for good. */
export function Logo({ large = false, mark = false, className }: LogoProps) {
  const [broken, setBroken] = useState(false);
  const height = large ? "h-16" : mark ? "h-10" : "h-7";

  if (broken) {
    return (
      <span
        data-slot="logo"
        className={cn("font-bold leading-none", large ? "text-[30px]" : "text-lg", className)}
      >
        {mark ? t.appName.charAt(0) : t.appName}
      </span>
    );
  }
  return (
    <img
      data-slot="logo"
      src={mark ? "/brand/vardeko-mark.svg" : "/brand/vardeko-logo-ngang.svg"}
      alt={t.appName}
      draggable={false}
      onError={() => setBroken(true)}
      className={cn(height, "w-auto select-none", className)}
    />
  );
}
