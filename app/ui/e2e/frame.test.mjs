// Drives the built page in headless Chromium against a fake host: the page frame comes up from a
// snapshot, follows pushed view changes, reports its viewport and shows notices as toasts.
// Screenshots of the frame in light and dark go to test-results/screenshots.

import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { account, settingsView, snapshot } from "./fixtures.mjs";
import { openPage, shots, withBrowser } from "./harness.mjs";

// The account's name would run as markup if any view put it into the page as HTML.
const accounts = [
  account("a", "zalo", "<img src=x onerror=alert(1)>", { url: "https://chat.example/" }),
];
const sessions = (phase) => ({ active: "a", phases: { a: phase }, detached: [] });

const env = withBrowser();

for (const colorScheme of ["light", "dark"]) {
  test(`the frame follows the host (${colorScheme})`, async () => {
    const { context, page, problems, calls, dispatched, push } = await openPage(
      env.browser,
      env.origin,
      {
        ...snapshot(accounts, { settings: settingsView({ sidebar: "slim" }), sessions: sessions("ready") }),
        rev: 5,
      },
      { colorScheme },
    );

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

    // The reload button of the banner asks the host to reload the account.
    await page.getByRole("button", { name: "Tải lại", exact: true }).click();
    assert.deepEqual(await dispatched("reload"), [{ type: "reload", id: "a" }]);

    // Same-size banner swap: still exactly the two viewport reports.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal((await dispatched("setViewport")).length, 2);

    // A notice: an error toast with the code's text, never the detail.
    await push({
      type: "notice",
      rev: 8,
      notice: { kind: "error", error: { code: "webview_failed", detail: "<b>raw</b>" } },
    });
    await page.getByText("Không mở được trang của tài khoản.").waitFor();
    assert.equal(await page.getByText("<b>raw</b>").count(), 0);

    // The toast stays clear of the account's web view: the viewport leaves room for it below.
    await page.waitForFunction(
      () =>
        window.__hostCalls.filter(
          (c) => c.cmd === "dispatch" && c.args.command.type === "setViewport",
        ).length === 3,
    );
    const shrunk = (await dispatched("setViewport"))[2].rect;
    assert.equal(shrunk.y, 40);
    assert.ok(shrunk.height < 780 - 40, `viewport height ${shrunk.height}`);
    await page.locator("[data-sonner-toast][data-mounted=true]").waitFor();
    await page.waitForTimeout(600);
    const toastTop = await page
      .locator("[data-sonner-toast]")
      .evaluate((el) => el.getBoundingClientRect().top);
    assert.ok(toastTop >= shrunk.y + shrunk.height, `toast at ${toastTop}`);

    // The host draws the account's web view above the page over the reported rectangle: a stand-in
    // there shows what the user sees.
    await page.evaluate((r) => {
      const view = document.createElement("div");
      view.id = "webview-stand-in";
      Object.assign(view.style, {
        position: "fixed",
        left: r.x + "px",
        top: r.y + "px",
        width: r.width + "px",
        height: r.height + "px",
        zIndex: "2147483647",
        background: "repeating-linear-gradient(45deg, #d8dde6 0 12px, #e6eaf0 12px 24px)",
      });
      document.body.append(view);
    }, shrunk);
    await page.screenshot({ path: join(shots, `frame-${colorScheme}.png`) });
    await page.evaluate(() => document.getElementById("webview-stand-in")?.remove());

    // Once the toast has gone, the viewport takes the whole height again.
    await page.waitForFunction(
      () => {
        const reports = window.__hostCalls.filter(
          (c) => c.cmd === "dispatch" && c.args.command.type === "setViewport",
        );
        return reports.length === 4 && reports[3].args.command.rect.height === 780;
      },
      null,
      { timeout: 10_000 },
    );
    assert.deepEqual(problems, []);
    await context.close();
  });
}
