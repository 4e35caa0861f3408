import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeHost, uninstallHost } from "@/test/fakeHost";
import { hostBridge } from "./bridge";

afterEach(uninstallHost);

describe("HostBridge", () => {
  it("subscribes through the event plugin and stops with the subscription number", async () => {
    const host = new FakeHost().install();
    const seen: unknown[] = [];
    const stop = await hostBridge().subscribe((e) => seen.push(e));

    const listen = host.calls.find((c) => c.cmd === "plugin:event|listen");
    expect(listen?.args).toEqual({ event: "vardeko://ui", handler: expect.any(Number) });

    host.emit("vardeko://ui", { type: "notice", rev: 3 });
    host.emit("vardeko://action", { action: "palette" });
    expect(seen).toEqual([{ type: "notice", rev: 3 }]);

    stop();
    host.emit("vardeko://ui", { type: "notice", rev: 4 });
    expect(seen).toHaveLength(1);
    const unlisten = host.calls.find((c) => c.cmd === "plugin:event|unlisten");
    expect(unlisten?.args).toEqual({ event: "vardeko://ui", eventId: host.listenIds[0] });
  });

  it("hands on only the action name of menu actions", async () => {
    const host = new FakeHost().install();
    const actions: string[] = [];
    await hostBridge().onAction((a) => actions.push(a));
    host.emit("vardeko://action", { action: "find" });
    host.emit("vardeko://action", "garbage");
    expect(actions).toEqual(["find"]);
  });

  it("sends commands under `command` and rethrows a host refusal unchanged", async () => {
    const host = new FakeHost().install();
    const refusal = { code: "account_not_found", detail: "a" };
    host.answers.set("dispatch", () => Promise.reject(refusal));
    await expect(hostBridge().dispatch({ type: "activate", id: "a" })).rejects.toBe(refusal);
    expect(host.calls[0]).toEqual({ cmd: "dispatch", args: { command: { type: "activate", id: "a" } } });
  });

  it("turns a missing bridge or a broken answer into internal", async () => {
    await expect(hostBridge().dispatch({ type: "lock" })).rejects.toMatchObject({
      code: "internal",
      detail: expect.stringContaining("unavailable"),
    });
    const host = new FakeHost().install();
    for (const broken of ["not a snapshot", { rev: 1 }, { rev: "1", catalog: {} }]) {
      host.answers.set("snapshot", () => broken);
      await expect(hostBridge().snapshot()).rejects.toMatchObject({ code: "internal" });
    }
  });

  it("drops its callback when the subscription is refused", async () => {
    const host = new FakeHost().install();
    const drop = vi.spyOn(host, "drop");
    host.invoke = async () => {
      throw new Error("denied");
    };
    await expect(hostBridge().subscribe(() => {})).rejects.toMatchObject({ code: "internal" });
    expect(drop).toHaveBeenCalledTimes(1);
  });
});
