// Drives the sidebar of the built front end in headless Chromium against a fake host with real
// pointer and key input: a press opens an account only while it stays within 6 px, a drag reorders
// (also inside a group filter) and falls back when the host refuses, Escape cancels. Also checks a
// caller's button padding and reduced motion by computed style, and takes screenshots of the slim
// and the full sidebar in light and dark (test-results/screenshots/sidebar-*.png).

import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { account, settingsView, snapshot } from "./fixtures.mjs";
import { openPage, shots, withBrowser } from "./harness.mjs";

const env = withBrowser();

const frames = (page, n = 3) =>
  page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
        step(count);
      }),
    n,
  );

test("pressing, dragging and dropping account rows", async () => {
  // c is in the trash; b and d share a group.
  const accounts = [
    account("a", "zalo", "An"),
    account("b", "telegram", "Bình", { group: "G" }),
    account("c", "zalo", "Chi", { trashedAt: 5 }),
    account("d", "whatsapp", "Dũng", { group: "G" }),
    account("e", "messenger", "Em"),
  ];
  const { context, page, problems, dispatched, push } = await openPage(
    env.browser,
    env.origin,
    snapshot(accounts),
  );
  const row = (name) => page.locator(`[data-slot=account-row][aria-label="${name}"]`);
  const shown = () =>
    page.locator("[data-slot=account-row]").evaluateAll((rows) => rows.map((r) => r.getAttribute("aria-label")));
  const centre = async (name) => {
    const box = await row(name).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  // A press at the centre of a row, moved by dy in a few pointer moves, then released.
  const pressAndMove = async (name, dy, { beforeRelease } = {}) => {
    const { x, y } = await centre(name);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y + dy, { steps: Math.max(3, Math.ceil(Math.abs(dy) / 6)) });
    await beforeRelease?.();
    await page.mouse.up();
    await frames(page);
  };
  await row("An").waitFor();
  assert.deepEqual(await shown(), ["An", "Bình", "Dũng", "Em"]);

  // Within 6 px it is a click: the account opens.
  await pressAndMove("An", 6);
  await page.waitForFunction(() => window.__hostCalls.some((c) => c.args?.command?.type === "activate"));
  assert.deepEqual(await dispatched("activate"), [{ type: "activate", id: "a" }]);

  // At 7 px a drag starts: its release opens nothing, and a drop on itself sends nothing. The
  // lifted row, under the pointer all along, wears the card colour, not the see-through hover one.
  const lifted = () =>
    row("An").evaluate((el) => {
      const card = document.createElement("div");
      card.style.background = "var(--card)";
      document.body.append(card);
      const want = getComputedStyle(card).backgroundColor;
      card.remove();
      return [el.dataset.dragging, getComputedStyle(el).backgroundColor === want];
    });
  let liftedLook;
  await pressAndMove("An", 7, { beforeRelease: async () => (liftedLook = await lifted()) });
  assert.deepEqual(liftedLook, ["true", true]);
  // Escape during a drag cancels it, even over another row.
  await pressAndMove("An", 120, { beforeRelease: () => page.keyboard.press("Escape") });
  await page.waitForTimeout(100);
  assert.equal((await dispatched("activate")).length, 1);
  assert.deepEqual(await dispatched("reorderAccounts"), []);
  assert.deepEqual(await shown(), ["An", "Bình", "Dũng", "Em"]);

  // In the group filter only b and d show; moving d above b reorders them among all ids.
  await page.getByRole("button", { name: "G", exact: true }).click();
  assert.deepEqual(await shown(), ["Bình", "Dũng"]);
  const [b, d] = [await centre("Bình"), await centre("Dũng")];
  await pressAndMove("Dũng", b.y - d.y - 4);
  assert.deepEqual(await shown(), ["Dũng", "Bình"]);
  assert.deepEqual(await dispatched("reorderAccounts"), [
    { type: "reorderAccounts", ids: ["a", "d", "c", "b", "e"] },
  ]);
  assert.equal((await dispatched("activate")).length, 1);

  // The host takes it and sends the new list; then a refused reorder falls back to that order.
  const reordered = ["a", "d", "c", "b", "e"].map((id) => accounts.find((x) => x.id === id));
  await push({ type: "stateChanged", rev: 2, slice: { module: "accounts", view: { accounts: reordered } } });
  await page.evaluate(() => {
    window.__refuse.reorderAccounts = { code: "internal", detail: "refused" };
  });
  const [d2, b2] = [await centre("Dũng"), await centre("Bình")];
  await pressAndMove("Bình", d2.y - b2.y - 4);
  await page.getByText("Có lỗi không mong muốn.").waitFor();
  await frames(page);
  assert.deepEqual(await shown(), ["Dũng", "Bình"]);
  assert.deepEqual((await dispatched("reorderAccounts"))[1], {
    type: "reorderAccounts",
    ids: ["a", "b", "c", "d", "e"],
  });
  assert.deepEqual(problems, []);
  await context.close();
});

test("a caller's button padding wins; reduced motion skips the page fade", async () => {
  const accounts = [account("a", "zalo", "An")];
  for (const [reducedMotion, fades] of [
    ["reduce", false],
    ["no-preference", true],
  ]) {
    const { context, page, problems } = await openPage(
      env.browser,
      env.origin,
      snapshot(accounts, { sessions: { active: "a", phases: { a: "failed" }, detached: [] } }),
      { reducedMotion },
    );
    const padding = (locator) =>
      locator.evaluate((el) => [getComputedStyle(el).paddingLeft, getComputedStyle(el).paddingRight]);
    // The failed panel's retry button asks for 24 px beside its icon; the add button keeps the
    // default icon padding of 12 px.
    const retry = page.locator("[data-slot=viewport] button");
    await retry.waitFor();
    assert.deepEqual(await padding(retry), ["24px", "24px"]);
    assert.deepEqual(await padding(page.locator("aside [data-slot=button]")), ["12px", "12px"]);

    // Every opacity of the pages seen on each frame while the page changes.
    await page.evaluate(() => {
      window.__opacities = [];
      const sample = () => {
        for (const el of document.querySelectorAll("[data-page]")) {
          window.__opacities.push(Number(getComputedStyle(el).opacity));
        }
        requestAnimationFrame(sample);
      };
      sample();
    });
    await page.evaluate(() => {
      // Leave the failed account: the home page shows, then go to the settings.
      window.__emit("vardeko://ui", {
        type: "stateChanged",
        rev: 2,
        slice: { module: "sessions", view: { active: null, phases: {}, detached: [] } },
      });
    });
    await page.locator("[data-page=home]").waitFor();
    await page.getByRole("button", { name: "Cài đặt", exact: true }).click();
    await page.locator("[data-page=settings]").waitFor();
    await page.waitForFunction(() => {
      const el = document.querySelector("[data-page=settings]");
      return el && getComputedStyle(el).opacity === "1" && !document.querySelector("[data-page=home]");
    });
    await frames(page, 5);
    const between = (await page.evaluate(() => window.__opacities)).filter((o) => o > 0 && o < 1);
    assert.equal(between.length > 0, fades, `${reducedMotion}: ${between.length} faded frames`);
    if (reducedMotion === "reduce") {
      const duration = await page
        .locator("[data-slot=account-row]")
        .evaluate((el) => getComputedStyle(el).transitionDuration);
      assert.ok(["1e-05s", "0.00001s"].includes(duration.split(",")[0]), duration);
    }
    assert.deepEqual(problems, []);
    await context.close();
  }
});

const MANY = [
  account("a", "zalo", "Cửa hàng Hoa Mai", { group: "Công việc" }),
  account("b", "telegram", "Nhóm kỹ thuật", { group: "Công việc" }),
  account("c", "whatsapp", "Gia đình", { group: "Nhà" }),
  account("d", "messenger", "Trang bán hàng"),
  account("e", "custom", "nội bộ", { url: "http://10.0.0.2:8080/chat", group: "Công việc" }),
  account("f", "custom", "Chấm công", { url: "https://cham-cong.example.vn/" }),
  account("g", "zalo", "Zalo cũ", { trashedAt: 5 }),
];
const MANY_VIEWS = {
  sessions: {
    active: "b",
    phases: { a: "ready", b: "ready", c: "sleeping", d: "loading", e: "failed", f: "unhealthy" },
    detached: [],
  },
  unread: { counts: { a: 3, b: 120, d: 12, e: 1 }, total: 136 },
  notifications: { muted: ["c", "f"], pausedUntil: null, quiet: null, hideContent: false },
};

for (const colorScheme of ["light", "dark"]) {
  test(`the slim and the full sidebar with several accounts (${colorScheme})`, async () => {
    const { context, page, problems, dispatched, push } = await openPage(
      env.browser,
      env.origin,
      snapshot(MANY, { settings: settingsView({ sidebar: "slim" }), ...MANY_VIEWS }),
      { colorScheme },
    );
    const aside = page.locator("aside[data-slot=sidebar]");
    await page.locator("[data-slot=account-row]").first().waitFor();
    assert.equal((await aside.boundingBox()).width, 76);
    // The compact row's tooltip: name and subtitle, or the sleeping text.
    assert.deepEqual(
      await page.locator("[data-slot=account-row]").evaluateAll((rows) => rows.map((r) => r.title)),
      [
        "Cửa hàng Hoa Mai · Zalo",
        "Nhóm kỹ thuật · Telegram",
        "Đang ngủ để tiết kiệm RAM, bấm để mở",
        "Trang bán hàng · Facebook",
        "nội bộ · 10.0.0.2:8080",
        "Chấm công · cham-cong.example.vn",
      ],
    );
    await page.locator('[data-slot=account-row][aria-label="nội bộ"]').hover();
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, `sidebar-slim-${colorScheme}.png`) });

    // Expanding asks the host; its answer switches the form.
    await page.getByRole("button", { name: "Hiện đầy đủ thanh bên (Ctrl+\\)" }).click();
    assert.deepEqual(await dispatched("setSidebar"), [{ type: "setSidebar", mode: "full" }]);
    await push({
      type: "stateChanged",
      rev: 2,
      slice: { module: "settings", view: settingsView() },
    });
    await page.locator("aside[data-mode=full]").waitFor();
    assert.equal((await aside.boundingBox()).width, 260);
    const badges = await page.locator("[data-slot=unread-badge]").allTextContents();
    // Chips: all 136, Công việc 124, Nhà none; rows: 3, 120, 12, 1.
    assert.deepEqual(badges, ["99+", "99+", "3", "99+", "12", "1"]);
    await page.mouse.move(900, 400);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, `sidebar-full-${colorScheme}.png`) });

    // The row menu of a muted account.
    await page.locator('[data-slot=account-row][aria-label="Gia đình"]').click({ button: "right" });
    await page.getByRole("menuitem", { name: "Bật thông báo" }).waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, `sidebar-menu-${colorScheme}.png`) });
    await page.getByRole("menuitem", { name: "Bật thông báo" }).click();
    assert.deepEqual(await dispatched("setMuted"), [{ type: "setMuted", id: "c", muted: false }]);
    assert.deepEqual(problems, []);
    await context.close();
  });
}
