import { useState, type FormEvent } from "react";
import { Button } from "@/components/ui/button";
import { FormField } from "@/components/ui/form-field";
import { Input } from "@/components/ui/input";
import { hostBridge } from "@/lib/bridge";
import { errorText, normalizeError } from "@/lib/errors";
import { t } from "@/lib/texts";
import type { AppError, Recipe } from "@/lib/types";
import { useUiStore } from "@/state/uiStore";

export interface NewAccountFormProps {
  recipe: Recipe;
  /** Shown as the name's placeholder; an empty name lets the host choose the name. */
  suggestedName: string;
}

function ErrorLine({ id, error }: { id: string; error: AppError | null }) {
  if (error === null) return null;
  return (
    <p id={id} role="alert" className="text-sm text-destructive">
      {errorText(error)}
    </p>
  );
}

/** The form for a new account of one service; the host's refusal shows under its field. */
export function NewAccountForm({ recipe, suggestedName }: NewAccountFormProps) {
  const custom = recipe.id === "custom";
  const [name, setName] = useState("");
  const [url, setUrl] = useState("");
  const [error, setError] = useState<AppError | null>(null);
  const [sending, setSending] = useState(false);

  const nameError = error?.code === "invalid_name" ? error : null;
  const urlError = error?.code === "invalid_url" ? error : null;
  const otherError = error !== null && !nameError && !urlError ? error : null;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (sending) return;
    setSending(true);
    setError(null);
    try {
      // Sent straight to the host, not through sendCommand: the error belongs in the form.
      await hostBridge().dispatch({
        type: "createAccount",
        recipe: recipe.id,
        name: name.trim(),
        url: custom ? url.trim() : null,
      });
      useUiStore.getState().setPage("home");
    } catch (failure) {
      setError(normalizeError(failure));
    } finally {
      setSending(false);
    }
  };

  return (
    <form
      noValidate
      onSubmit={(e) => void submit(e)}
      className="flex flex-col gap-4 rounded-xl border bg-card p-5 text-card-foreground shadow-sm"
    >
      <FormField label={t.add.nameLabel} htmlFor="new-account-name">
        <Input
          id="new-account-name"
          className="h-11"
          autoFocus
          placeholder={suggestedName}
          value={name}
          onChange={(e) => setName(e.target.value)}
          aria-invalid={nameError !== null || undefined}
          aria-describedby={nameError ? "new-account-name-error" : undefined}
        />
        <ErrorLine id="new-account-name-error" error={nameError} />
      </FormField>
      {custom && (
        <FormField label={t.add.urlLabel} htmlFor="new-account-url">
          <Input
            id="new-account-url"
            className="h-11"
            inputMode="url"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            placeholder={t.add.urlPlaceholder}
            value={url}
            onChange={(e) => setUrl(e.target.value)}
            aria-invalid={urlError !== null || undefined}
            aria-describedby={urlError ? "new-account-url-error" : undefined}
          />
          <ErrorLine id="new-account-url-error" error={urlError} />
        </FormField>
      )}
      <ErrorLine id="new-account-error" error={otherError} />
      <Button type="submit" className="h-11 rounded-xl text-[15px]" disabled={sending}>
        {sending ? t.add.submitting : t.add.submit}
      </Button>
    </form>
  );
}
