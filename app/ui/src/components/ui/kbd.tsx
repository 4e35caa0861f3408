import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

export function Kbd({ className, ...props }: ComponentProps<"kbd">) {
  return (
    <kbd
      data-slot="kbd"
      className={cn(
        "inline-flex h-5 min-w-5 items-center justify-center rounded-md bg-black/10 px-1.5 font-sans text-[11px] font-medium text-current/80",
        className,
      )}
      {...props}
    />
  );
}
