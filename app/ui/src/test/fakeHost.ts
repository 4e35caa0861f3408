// A stand-in for the host's IPC object: records every call, answers by command, and pushes
// events to the page the way the host does (through `fire`).

import type { VardekoIpc } from "@/lib/bridge";

export interface Call {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

type Answer = (args: Record<string, unknown> | undefined) => unknown;

export class FakeHost implements VardekoIpc {
  calls: Call[] = [];
  answers = new Map<string, Answer>();
  private callbacks = new Map<number, (message: unknown) => void>();
  private listeners = new Map<number, { event: string; handler: number }>();
  /** The subscription numbers handed out, in order. */
  listenIds: number[] = [];
  private nextId = 1;

  async invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args });
    if (cmd === "plugin:event|listen") {
      const id = this.nextId++;
      this.listenIds.push(id);
      this.listeners.set(id, { event: String(args?.event), handler: Number(args?.handler) });
      return id;
    }
    if (cmd === "plugin:event|unlisten") {
      this.listeners.delete(Number(args?.eventId));
      return null;
    }
    const answer = this.answers.get(cmd);
    return answer ? answer(args) : null;
  }

  callback(fn: (message: unknown) => void): number {
    const id = this.nextId++;
    this.callbacks.set(id, fn);
    return id;
  }

  drop(id: number): void {
    this.callbacks.delete(id);
  }

  fire(id: number, payload: unknown): void {
    this.callbacks.get(id)?.(payload);
  }

  /** Emits an event to every subscription for it. */
  emit(event: string, payload: unknown): void {
    for (const [id, l] of this.listeners) {
      if (l.event === event) this.fire(l.handler, { event, id, payload });
    }
  }

  /** The commands sent through dispatch, in order. */
  dispatched(): unknown[] {
    return this.calls.filter((c) => c.cmd === "dispatch").map((c) => c.args?.command);
  }

  install(): this {
    Object.defineProperty(window, "__vardeko", { value: this, configurable: true });
    return this;
  }
}

export function uninstallHost(): void {
  Reflect.deleteProperty(window, "__vardeko");
}
