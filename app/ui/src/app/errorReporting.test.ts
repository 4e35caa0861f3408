import { afterEach, describe, expect, it } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { installErrorReporters } from "./errorReporting";

afterEach(uninstallHost);

describe("installErrorReporters", () => {
  it("reports script errors and unhandled rejections to the host", () => {
    const host = new FakeHost().install();
    const target = new EventTarget() as Window;
    installErrorReporters(target);

    const failure = new Error("kaput");
    failure.stack = "stack";
    target.dispatchEvent(new ErrorEvent("error", { error: failure, message: "ignored" }));
    target.dispatchEvent(new ErrorEvent("error", { message: "Script error." }));
    const rejection = Object.assign(new Event("unhandledrejection"), { reason: "no answer" });
    target.dispatchEvent(rejection);

    expect(host.calls.map((c) => c.args?.message)).toEqual([
      "Error: kaput\nstack",
      "Script error.",
      "no answer",
    ]);
  });
});
