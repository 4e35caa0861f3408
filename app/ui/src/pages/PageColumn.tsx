import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

/** The centred column of the add, trash and settings pages; the page scrolls in the viewport. */
export function PageColumn({ className, children }: { className?: string; children: ReactNode }) {
  return <div className={cn("mx-auto w-full max-w-2xl px-8 py-10", className)}>{children}</div>;
}

export function PageTitle({ children }: { children: ReactNode }) {
  return <h1 className="text-2xl font-semibold tracking-tight">{children}</h1>;
}
