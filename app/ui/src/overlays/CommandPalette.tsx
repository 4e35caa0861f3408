import { Dialog as DialogPrimitive } from "radix-ui";
import { useEffect, useMemo, useState, type KeyboardEvent } from "react";
import { Dialog } from "@/components/ui/dialog";
import { t } from "@/lib/texts";
import { cn } from "@/lib/utils";
import { AccountAvatar } from "@/sidebar/AccountAvatar";
import { goToPage, openAccount, sendCommand } from "@/state/actions";
import { useUiStore } from "@/state/uiStore";
import { useViewStore } from "@/state/viewStore";
import {
  entryElementId,
  paletteEntries,
  shownHighlight,
  stepHighlight,
  type PaletteEntry,
} from "./paletteEntries";

const LIST_ID = "palette-list";

function choose(entry: PaletteEntry): void {
  useUiStore.getState().setPaletteOpen(false);
  if (entry.kind === "account") {
    void openAccount(entry.account.id);
    return;
  }
  const effect = entry.action.effect;
  if (effect.kind === "page") {
    void goToPage(effect.page);
    return;
  }
  const view = useViewStore.getState();
  void sendCommand(
    effect.command({ sidebar: view.settings.sidebar, lockEnabled: view.security.settings.enabled }),
  );
}

function EntryRow({ entry }: { entry: PaletteEntry }) {
  if (entry.kind === "account") {
    const { account } = entry;
    return (
      <>
        <AccountAvatar recipe={account.recipe} color={entry.color} name={account.name} size={28} />
        <span className="min-w-0 flex-1 truncate font-medium">{account.name}</span>
        <span className="max-w-[40%] truncate text-xs text-muted-foreground">{entry.subtitle}</span>
      </>
    );
  }
  const Icon = entry.action.icon;
  return (
    <>
      <Icon aria-hidden className="size-[18px] shrink-0 text-muted-foreground" />
      <span className="min-w-0 flex-1 truncate">{entry.action.label}</span>
    </>
  );
}

/** The search field and the list; mounted anew at each opening, so both start afresh. */
function PaletteSearch() {
  const accounts = useViewStore((s) => s.accounts);
  const recipes = useViewStore((s) => s.catalog.recipes);
  const sidebar = useViewStore((s) => s.settings.sidebar);
  const lockEnabled = useViewStore((s) => s.security.settings.enabled);
  const [query, setQuery] = useState("");
  const [position, setPosition] = useState(0);

  const entries = useMemo(
    () => paletteEntries(query, { accounts, recipes, sidebar, lockEnabled }),
    [query, accounts, recipes, sidebar, lockEnabled],
  );
  const shown = shownHighlight(position, entries.length);
  const highlighted = entries[shown];
  const highlightedId = highlighted ? entryElementId(highlighted.key) : undefined;

  useEffect(() => {
    // Account ids come from the state file and may hold any character: look the element up by
    // id, never through a selector built from it.
    if (highlightedId === undefined) return;
    document.getElementById(highlightedId)?.scrollIntoView?.({ block: "nearest" });
  }, [highlightedId]);

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      setPosition(stepHighlight(shown, e.key === "ArrowDown" ? 1 : -1, entries.length));
    } else if (e.key === "Enter") {
      // Enter that ends an input method's composition belongs to the text, not to the list.
      if (e.nativeEvent.isComposing) return;
      e.preventDefault();
      if (highlighted) choose(highlighted);
    }
  };

  return (
    <>
      <input
        autoFocus
        role="combobox"
        aria-expanded="true"
        aria-controls={LIST_ID}
        aria-autocomplete="list"
        aria-activedescendant={highlightedId}
        aria-label={t.palette.placeholder}
        placeholder={t.palette.placeholder}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setPosition(0);
        }}
        onKeyDown={onKeyDown}
        spellCheck={false}
        autoComplete="off"
        className="h-12 w-full border-b bg-transparent px-4 text-[15px] outline-none placeholder:text-muted-foreground"
      />
      <div
        id={LIST_ID}
        role="listbox"
        aria-label={t.palette.label}
        className="max-h-[50vh] overflow-y-auto p-1.5"
      >
        {entries.length === 0 ? (
          <div className="px-3 py-6 text-center text-sm text-muted-foreground">{t.palette.empty}</div>
        ) : (
          entries.map((entry, index) => (
            <div
              key={entry.key}
              id={entryElementId(entry.key)}
              role="option"
              aria-selected={index === shown}
              onMouseMove={() => {
                if (index !== shown) setPosition(index);
              }}
              onClick={() => choose(entry)}
              className={cn(
                "flex h-11 items-center gap-3 rounded-lg px-3 text-sm",
                index === shown && "bg-row-active",
              )}
            >
              <EntryRow entry={entry} />
            </div>
          ))
        )}
      </div>
    </>
  );
}

/** The searchable list of accounts and actions, opened by the host's "palette" action. */
export function CommandPalette() {
  const open = useUiStore((s) => s.paletteOpen);
  const setOpen = useUiStore((s) => s.setPaletteOpen);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay
          data-slot="palette-overlay"
          className="animate-overlay fixed inset-0 z-[60] flex items-start justify-center bg-black/40 px-4 pt-[14vh]"
        >
          <DialogPrimitive.Content
            data-slot="palette"
            aria-describedby={undefined}
            // The window-level Escape closes the palette, so that the same key does not also
            // close the find bar under it.
            onEscapeKeyDown={(e) => e.preventDefault()}
            className="animate-dialog w-full max-w-lg overflow-hidden rounded-2xl border bg-popover text-popover-foreground shadow-2xl outline-none"
          >
            <DialogPrimitive.Title className="sr-only">{t.palette.label}</DialogPrimitive.Title>
            <PaletteSearch />
          </DialogPrimitive.Content>
        </DialogPrimitive.Overlay>
      </DialogPrimitive.Portal>
    </Dialog>
  );
}
