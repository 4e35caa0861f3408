import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import {
  BellIcon,
  BellOffIcon,
  PencilIcon,
  RotateCwIcon,
  SlidersHorizontalIcon,
  SquareArrowOutUpRightIcon,
  Trash2Icon,
  Undo2Icon,
} from "lucide-react";
import { useId, useRef, useState } from "react";
import {
  ContextMenu,
  ContextMenuContent,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuTrigger,
} from "@/components/ui/context-menu";
import { WithTooltip } from "@/components/ui/tooltip";
import { useCover } from "@/lib/cover";
import { t } from "@/lib/texts";
import type { AccountView, Phase } from "@/lib/types";
import { cn } from "@/lib/utils";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { accountSubtitle, findRecipe, recipeColor, unreadOf } from "./accountHelpers";
import { AccountAvatar } from "./AccountAvatar";
import { PhaseMark, phaseText } from "./PhaseMark";
import { UnreadBadge, unreadText } from "./UnreadBadge";

export interface AccountRowProps {
  account: AccountView;
  compact: boolean;
  phase: Phase | undefined;
  active: boolean;
  onOpen(): void;
  onSettings(): void;
  onReload(): void;
  onTrash(): void;
}

function MutedBell({ className }: { className?: string }) {
  return (
    <span role="img" aria-label={t.menu.muted} className={cn("shrink-0 text-muted-foreground", className)}>
      <BellOffIcon className="size-3.5" aria-hidden />
    </span>
  );
}

/** One account of the list: opens on click or Enter, drags to reorder, menu on secondary click. */
export function AccountRow({
  account,
  compact,
  phase,
  active,
  onOpen,
  onSettings,
  onReload,
  onTrash,
}: AccountRowProps) {
  const { id } = account;
  const recipe = useViewStore((s) => findRecipe(s.catalog.recipes, account.recipe));
  const unread = useViewStore((s) => unreadOf(s.unread.counts, id));
  const muted = useViewStore((s) => s.notifications.muted.includes(id));
  const detached = useViewStore((s) => s.sessions.detached.includes(id));
  const sleeping = phase === "sleeping";
  const subtitle = accountSubtitle(account, recipe);
  // A button's content is not read out, so its marks are said as its description.
  const descriptionId = useId();
  const description = [phaseText(phase), muted ? t.menu.muted : null, unreadText(unread)]
    .filter((part) => part !== null)
    .join(", ");

  const { setNodeRef, listeners, transform, transition, isDragging } = useSortable({ id });
  // The menu reaches past the sidebar, where the shown account's web view would hide it. Its hold
  // ends a frame after it closes, so a dialog opened from it takes over without the view flashing.
  const [menuOpen, setMenuOpen] = useState(false);
  const menuWanted = useRef(false);
  useCover(menuOpen);
  const onMenuOpenChange = (open: boolean) => {
    menuWanted.current = open;
    if (open) setMenuOpen(true);
    else requestAnimationFrame(() => setMenuOpen(menuWanted.current));
  };

  // The desktop shows a tooltip wherever the pointer rests, even over the row's own open menu.
  const tooltip = menuOpen
    ? ""
    : sleeping
      ? t.sidebar.sleeping
      : compact
        ? account.name + " · " + subtitle
        : "";
  const avatar = (
    <AccountAvatar
      recipe={account.recipe}
      color={recipeColor(recipe)}
      name={account.name}
      size={compact ? 40 : 36}
      className={cn(sleeping && "opacity-50")}
    />
  );

  return (
    <ContextMenu onOpenChange={onMenuOpenChange}>
      <WithTooltip label={tooltip}>
        <ContextMenuTrigger asChild>
          <div
            ref={setNodeRef}
            {...listeners}
            role="button"
            tabIndex={0}
            aria-label={account.name}
            aria-describedby={description ? descriptionId : undefined}
            aria-current={active ? "true" : undefined}
            data-slot="account-row"
            data-account={id}
            data-dragging={isDragging || undefined}
            onClick={onOpen}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                onOpen();
              }
            }}
            style={{ transform: CSS.Translate.toString(transform), transition }}
            className={cn(
              "relative shrink-0 rounded-xl outline-none focus-visible:ring-2 focus-visible:ring-ring",
              // The lifted row is opaque: the pointer is always over it, and the hover colour
              // would let the rows it passes show through.
              isDragging
                ? "z-10 bg-card shadow-lg"
                : active
                  ? "bg-row-active"
                  : "hover:bg-row-hover",
              compact
                ? "flex size-[54px] items-center justify-center"
                : "flex h-14 w-full items-center gap-3 px-2.5",
            )}
          >
            {description && (
              <span id={descriptionId} hidden>
                {description}
              </span>
            )}
            {compact ? (
              <>
                {active && (
                  <span
                    aria-hidden
                    className="absolute top-1/2 -left-[11px] h-7 w-1 -translate-y-1/2 rounded-full bg-primary"
                  />
                )}
                {avatar}
                <UnreadBadge count={unread} className="absolute -top-0.5 -right-0.5 ring-2 ring-background" />
                <PhaseMark phase={phase} className="absolute right-1 bottom-1" />
                {muted && (
                  <MutedBell className="absolute bottom-0.5 left-0.5 rounded-full bg-background p-0.5" />
                )}
              </>
            ) : (
              <>
                {avatar}
                <div className={cn("min-w-0 flex-1", sleeping && "opacity-60")}>
                  <div className="truncate text-sm leading-tight font-medium">{account.name}</div>
                  <div className="truncate text-xs text-muted-foreground">{subtitle}</div>
                </div>
                <PhaseMark phase={phase} />
                {muted && <MutedBell />}
                <UnreadBadge count={unread} />
              </>
            )}
          </div>
        </ContextMenuTrigger>
      </WithTooltip>
      <ContextMenuContent className="w-52">
        <ContextMenuItem onSelect={onSettings}>
          <PencilIcon />
          {t.menu.rename}
        </ContextMenuItem>
        <ContextMenuItem onSelect={onSettings}>
          <SlidersHorizontalIcon />
          {t.menu.settings}
        </ContextMenuItem>
        <ContextMenuItem onSelect={onReload}>
          <RotateCwIcon />
          {t.menu.reload}
        </ContextMenuItem>
        <ContextMenuItem onSelect={() => void sendCommand({ type: "setMuted", id, muted: !muted })}>
          {muted ? <BellIcon /> : <BellOffIcon />}
          {muted ? t.menu.unmute : t.menu.mute}
        </ContextMenuItem>
        <ContextMenuItem
          onSelect={() => void sendCommand(detached ? { type: "attach", id } : { type: "detach", id })}
        >
          {detached ? <Undo2Icon /> : <SquareArrowOutUpRightIcon />}
          {detached ? t.menu.attach : t.menu.detach}
        </ContextMenuItem>
        <ContextMenuSeparator />
        <ContextMenuItem variant="destructive" onSelect={onTrash}>
          <Trash2Icon />
          {t.menu.trash}
        </ContextMenuItem>
      </ContextMenuContent>
    </ContextMenu>
  );
}
