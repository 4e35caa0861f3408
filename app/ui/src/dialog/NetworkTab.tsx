import { LoaderCircleIcon } from "lucide-react";
import { useId } from "react";
import { Button } from "@/components/ui/button";
import { FormField } from "@/components/ui/form-field";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { WithTooltip } from "@/components/ui/tooltip";
import { t } from "@/lib/texts";
import type { AccountView } from "@/lib/types";
import { sendCommand } from "@/state/actions";
import { useViewStore } from "@/state/viewStore";
import { trimBlanks } from "./accountEdits";
import { ProbeStatus } from "./ProbeStatus";
import { portDigits, proxyChanged, type ProxyEdits } from "./proxyEdits";
import type { ProxyFormControls } from "./useProxyForm";

const texts = t.accountSettings.proxy;

export interface NetworkTabProps {
  account: AccountView;
  /** The tab's fields and save, which the dialog keeps while the tab is hidden. */
  proxy: ProxyFormControls;
}

/** The account's proxy, saved on its own; its fields still submit the dialog's form on Enter. */
export function NetworkTab({ account, proxy }: NetworkTabProps) {
  const ids = useId();
  const probe = useViewStore((s) =>
    Object.hasOwn(s.network.probes, account.id) ? s.network.probes[account.id] : undefined,
  );
  const { form, edit } = proxy;
  const { edits } = form;
  const saving = form.sent !== null;
  // Test probes only the saved proxy.
  const changed = proxyChanged(edits, form.saved);
  const hasPassword = account.proxy?.hasPassword === true;
  const incomplete = edits.kind !== "none" && (trimBlanks(edits.host) === "" || edits.port === "");
  const canTest = account.proxy !== null && !changed && probe?.state !== "testing";

  return (
    <div className="flex flex-col gap-4">
      <FormField label={texts.kind} htmlFor={ids + "kind"}>
        <NativeSelect
          id={ids + "kind"}
          value={edits.kind}
          onChange={(e) => edit({ kind: e.target.value as ProxyEdits["kind"] })}
        >
          <option value="none">{texts.none}</option>
          <option value="http">{texts.http}</option>
          <option value="socks5">{texts.socks5}</option>
        </NativeSelect>
      </FormField>
      {edits.kind !== "none" && (
        <>
          <div className="grid grid-cols-[1fr_96px] gap-3">
            <FormField label={texts.host} htmlFor={ids + "host"}>
              <Input
                id={ids + "host"}
                placeholder="127.0.0.1"
                value={edits.host}
                onChange={(e) => edit({ host: e.target.value })}
              />
            </FormField>
            <FormField label={texts.port} htmlFor={ids + "port"}>
              <Input
                id={ids + "port"}
                inputMode="numeric"
                value={edits.port}
                onChange={(e) => edit({ port: portDigits(e.target.value) })}
              />
            </FormField>
          </div>
          <div className="grid grid-cols-2 gap-3">
            <FormField label={texts.username} htmlFor={ids + "user"}>
              <Input
                id={ids + "user"}
                autoComplete="off"
                value={edits.username}
                onChange={(e) => edit({ username: e.target.value })}
              />
            </FormField>
            <FormField label={texts.password} htmlFor={ids + "password"}>
              <Input
                id={ids + "password"}
                type="password"
                autoComplete="new-password"
                disabled={edits.removePassword}
                placeholder={hasPassword ? texts.passwordKeep : undefined}
                value={edits.password}
                onChange={(e) => edit({ password: e.target.value })}
              />
            </FormField>
          </div>
          {hasPassword && (
            <div className="flex items-center gap-3 text-xs">
              <Button
                variant="outline"
                size="sm"
                disabled={edits.removePassword}
                onClick={() => edit({ removePassword: true, password: "" })}
              >
                {texts.removePassword}
              </Button>
              {edits.removePassword && <span className="text-muted-foreground">{texts.passwordRemoved}</span>}
            </div>
          )}
        </>
      )}
      <p className="text-xs text-muted-foreground">{texts.hint}</p>
      <div className="flex flex-wrap items-center gap-3">
        <Button disabled={!changed || saving || incomplete} onClick={() => void proxy.save()}>
          {saving && <LoaderCircleIcon aria-hidden className="animate-spin" />}
          {texts.save}
        </Button>
        <WithTooltip label={changed ? texts.testNeedsSave : ""}>
          {/* A disabled button takes no pointer: the wrapper carries the tooltip. */}
          <span className="inline-flex">
            <Button
              variant="outline"
              disabled={!canTest}
              onClick={() => void sendCommand({ type: "testProxy", id: account.id })}
            >
              {texts.test}
            </Button>
          </span>
        </WithTooltip>
        <ProbeStatus probe={probe} />
      </div>
    </div>
  );
}
