// What the browser tests share: the built page served under the host's policy, Debian's Chromium,
// and a fake host in the page that records every call.

import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
export const dist = join(here, "..", "test-results", "dist");
export const shots = join(here, "..", "test-results", "screenshots");

// The policy the host sends with the document, so a script or style the policy would refuse
// shows up here as a console error.
const POLICY = [
  "default-src 'self'",
  "img-src 'self' data: blob:",
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self' data:",
  "connect-src 'self'",
  "script-src 'self'",
].join("; ");

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
};

function serve() {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    let file = join(dist, path);
    if (!file.startsWith(dist) || !existsSync(file) || statSync(file).isDirectory()) {
      file = join(dist, "index.html");
    }
    const type = TYPES[extname(file)] ?? "application/octet-stream";
    const headers = { "Content-Type": type };
    if (type === "text/html") headers["Content-Security-Policy"] = POLICY;
    res.writeHead(200, headers);
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Runs in the page before its own scripts: the host's IPC object, recording every call. A
// dispatched command whose type is a key of `window.__refuse` is refused with that error; one
// whose type is a key of `window.__hold` is answered only by `window.__release(type)`.
function installFakeHost(snapshot) {
  const callbacks = new Map();
  const listeners = new Map();
  const held = [];
  let next = 1;
  window.__hostCalls = [];
  window.__refuse = {};
  window.__hold = {};
  window.__release = (type) => {
    const at = held.findIndex((h) => h.type === type);
    if (at < 0) throw new Error(`no ${type} held`);
    held.splice(at, 1)[0].resolve(null);
  };
  window.__emit = (event, payload) => {
    for (const [id, l] of listeners) {
      if (l.event === event) callbacks.get(l.handler)?.({ event, id, payload });
    }
  };
  const host = {
    invoke(cmd, args) {
      window.__hostCalls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? null)) });
      if (cmd === "plugin:event|listen") {
        const id = next++;
        listeners.set(id, { event: args.event, handler: args.handler });
        return Promise.resolve(id);
      }
      if (cmd === "plugin:event|unlisten") {
        listeners.delete(args.eventId);
        return Promise.resolve(null);
      }
      if (cmd === "snapshot") return Promise.resolve(snapshot);
      const refusal = cmd === "dispatch" ? window.__refuse[args?.command?.type] : undefined;
      if (refusal) return Promise.reject(refusal);
      const type = args?.command?.type;
      if (cmd === "dispatch" && window.__hold[type]) {
        return new Promise((resolve) => held.push({ type, resolve }));
      }
      return Promise.resolve(null);
    },
    callback(fn) {
      const id = next++;
      callbacks.set(id, fn);
      return id;
    },
    drop(id) {
      callbacks.delete(id);
    },
    fire(id, payload) {
      callbacks.get(id)?.(payload);
    },
  };
  Object.defineProperty(window, "__vardeko", { value: host, writable: false, configurable: false });
}

/** Serves the built page and starts the browser; `stop` ends both. */
export async function startBrowser() {
  assert.ok(existsSync(join(dist, "index.html")), "the page must be built first");
  mkdirSync(shots, { recursive: true });
  const server = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
      "--disable-sync",
    ],
  });
  const stop = async () => {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  };
  return { browser, origin, stop };
}

/**
 * Starts the browser before the file's tests and stops it after them; the returned object holds
 * `browser` and `origin` once started.
 */
export function withBrowser() {
  const env = { browser: null, origin: null, stop: null };
  before(async () => {
    Object.assign(env, await startBrowser());
  });
  after(async () => {
    await env.stop?.();
  });
  return env;
}

/**
 * Opens the page against a fake host answering `snapshot`; `options` go to the browser context
 * (colour scheme, viewport, reduced motion). `problems` collects page errors, console errors and
 * script dialogs; a test ends by asserting it is empty.
 */
export async function openPage(browser, origin, snapshot, options = {}) {
  const context = await browser.newContext({
    colorScheme: "light",
    viewport: { width: 1280, height: 820 },
    ...options,
  });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(m.text());
  });
  page.on("dialog", (d) => {
    problems.push(`dialog: ${d.message()}`);
    void d.dismiss();
  });
  await page.addInitScript(installFakeHost, snapshot);
  await page.goto(origin + "/");
  const calls = () => page.evaluate(() => window.__hostCalls);
  const dispatched = async (type) =>
    (await calls())
      .filter((c) => c.cmd === "dispatch" && c.args.command.type === type)
      .map((c) => c.args.command);
  const push = (payload) => page.evaluate((p) => window.__emit("vardeko://ui", p), payload);
  return { context, page, problems, calls, dispatched, push };
}
