// Drives the built page in headless Chromium against a fake host: the page frame comes up from a
// snapshot, follows pushed view changes, reports its viewport and shows notices as toasts.
// Screenshots of the frame in light and dark go to test-results/screenshots.

import assert from "node:assert/strict";
import { mkdirSync, readFileSync, existsSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = join(here, "..", "test-results", "dist");
const shots = join(here, "..", "test-results", "screenshots");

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

// Runs in the page before its own scripts: the host's IPC object, recording every call.
function installFakeHost(snapshot) {
  const callbacks = new Map();
  const listeners = new Map();
  let next = 1;
  window.__hostCalls = [];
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

const emptyViews = {
  catalog: { recipes: [{ id: "zalo", name: "Zalo", color: "#0068FF", url: "", hosts: [] }] },
  accounts: {
    accounts: [
      {
        id: "a",
        recipe: "zalo",
        name: "<img src=x onerror=alert(1)>",
        url: "https://chat.example/",
        createdAt: 1,
        trashedAt: null,
        group: null,
        hibernate: { kind: "never" },
        proxy: null,
        openExternal: false,
        zoom: 100,
        media: "ask",
        customCss: "",
        customJs: "",
      },
    ],
  },
  unread: { counts: {}, total: 0 },
  notifications: { muted: [], pausedUntil: null, quiet: null, hideContent: false },
  settings: {
    sidebar: "slim",
    launchAtLogin: false,
    startHidden: false,
    globalShortcut: null,
    maxAwake: null,
    version: "0.1.0",
  },
  security: {
    settings: { enabled: false, idleMinutes: null, onScreenLock: false },
    locked: false,
    authenticating: false,
  },
  network: { probes: {} },
};

const sessions = (phase) => ({ active: "a", phases: { a: phase }, detached: [] });

let server;
let browser;
let origin;

before(async () => {
  assert.ok(existsSync(join(dist, "index.html")), "the page must be built first");
  mkdirSync(shots, { recursive: true });
  server = await serve();
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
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
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

for (const colorScheme of ["light", "dark"]) {
  test(`the frame follows the host (${colorScheme})`, async () => {
    const context = await browser.newContext({
      colorScheme,
      viewport: { width: 1280, height: 820 },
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
    const calls = () => page.evaluate(() => window.__hostCalls);
    const dispatched = async (type) =>
      (await calls())
        .filter((c) => c.cmd === "dispatch" && c.args.command.type === type)
        .map((c) => c.args.command);
    const push = (payload) => page.evaluate((p) => window.__emit("vardeko://ui", p), payload);

    await page.addInitScript(installFakeHost, {
      rev: 5,
      ...emptyViews,
      sessions: sessions("ready"),
    });
    await page.goto(origin + "/");

    // Frame from the snapshot: the viewport fills the window and is reported once.
    await page.locator("[data-slot=viewport]").waitFor();
    await page.waitForFunction(() =>
      window.__hostCalls.some((c) => c.cmd === "dispatch" && c.args.command.type === "setViewport"),
    );
    assert.deepEqual(await dispatched("cover"), [{ type: "cover", covered: false }]);
    const viewportBox = () =>
      page.locator("[data-slot=viewport]").evaluate((el) => {
        const r = el.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      });
    const first = await viewportBox();
    assert.equal(first.y, 0);
    assert.equal(first.height, 820);
    assert.deepEqual(await dispatched("setViewport"), [{ type: "setViewport", rect: first }]);
    const listened = (await calls()).filter((c) => c.cmd === "plugin:event|listen");
    assert.ok(listened.some((c) => c.args.event === "vardeko://ui"));

    // A pushed change: the unhealthy banner takes 40 px, and the viewport is reported again.
    await push({ type: "stateChanged", rev: 6, slice: { module: "sessions", view: sessions("unhealthy") } });
    await page.getByRole("status").filter({ hasText: "Trang có thể đã ngừng cập nhật tin mới" }).waitFor();
    await page.waitForFunction(
      () =>
        window.__hostCalls.filter(
          (c) => c.cmd === "dispatch" && c.args.command.type === "setViewport",
        ).length === 2,
    );
    assert.deepEqual((await dispatched("setViewport"))[1], {
      type: "setViewport",
      rect: { ...first, y: 40, height: 780 },
    });

    await push({ type: "stateChanged", rev: 7, slice: { module: "sessions", view: sessions("crashed") } });
    await page.getByRole("alert").filter({ hasText: "Trang bị dừng, bấm Tải lại." }).waitFor();

    // A notice: an error toast with the code's text, never the detail.
    await push({
      type: "notice",
      rev: 8,
      notice: { kind: "error", error: { code: "webview_failed", detail: "<b>raw</b>" } },
    });
    await page.getByText("Không mở được trang của tài khoản.").waitFor();
    assert.equal(await page.getByText("<b>raw</b>").count(), 0);

    // The reload button of the banner asks the host to reload the account.
    await page.getByRole("button", { name: "Tải lại", exact: true }).click();
    assert.deepEqual(await dispatched("reload"), [{ type: "reload", id: "a" }]);

    // Same-size banner swap: still exactly the two viewport reports.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal((await dispatched("setViewport")).length, 2);

    // Let the toast finish coming in before the picture is taken.
    await page.locator("[data-sonner-toast][data-mounted=true]").waitFor();
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(shots, `frame-${colorScheme}.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  });
}
