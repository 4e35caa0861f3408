// Drives the four pages of the built front end in headless Chromium against a fake host, with real
// clicks and key presses: the welcome page with and without accounts, the add page with a refused
// address, the trash with its confirmation, and the settings. Screenshots of each page in light
// and dark go to test-results/screenshots.

import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { account, settingsView, snapshot as baseSnapshot } from "./fixtures.mjs";
import { openPage, shots, startBrowser } from "./harness.mjs";

const ACCOUNTS = [
  account("a", "zalo", "Bán hàng"),
  account("b", "telegram", "Nhóm dự án"),
  account("c", "whatsapp", "Gia đình", { trashedAt: 5 }),
  account("d", "custom", "Chat nội bộ công ty với một cái tên rất dài để thử cắt chữ", {
    url: "https://chat.example.com:8443/",
    trashedAt: 6,
  }),
];

// The pages' settings and security views hold values, so that every control has something to show.
function snapshot(accounts, fields = {}) {
  return baseSnapshot(accounts, {
    settings: settingsView({
      launchAtLogin: true,
      globalShortcut: "CommandOrControl+Shift+O",
      maxAwake: 5,
    }),
    security: {
      settings: { enabled: true, idleMinutes: 15, onScreenLock: false },
      locked: false,
      authenticating: false,
    },
    ...fields,
  });
}

/** Waits until the page change and any dialog animation have settled. */
const settle = (page) => page.waitForTimeout(450);

let browser;
let origin;
let stop;

before(async () => {
  ({ browser, origin, stop } = await startBrowser());
});

after(async () => {
  await stop?.();
});

for (const colorScheme of ["light", "dark"]) {
  test(`welcome and add pages (${colorScheme})`, async () => {
    const { context, page, problems, dispatched } = await openPage(browser, origin, snapshot([]), {
      colorScheme,
    });
    const first = page.getByRole("button", { name: "Thêm tài khoản đầu tiên" });
    await first.waitFor();
    await page.screenshot({ path: join(shots, `pages-welcome-empty-${colorScheme}.png`) });

    await first.click();
    await page.getByRole("heading", { name: "Thêm tài khoản" }).waitFor();
    const column = await page.locator("[data-page=add] > div").evaluate((el) => {
      const s = getComputedStyle(el);
      return { maxWidth: s.maxWidth, padding: s.padding };
    });
    assert.deepEqual(column, { maxWidth: "672px", padding: "40px 32px" });

    // Three columns from 640 px, the custom service among the tiles.
    const tiles = page.locator("button[aria-pressed]");
    assert.equal(await tiles.count(), 5);
    const tops = await tiles.evaluateAll((els) => els.map((e) => e.getBoundingClientRect().top));
    assert.equal(new Set(tops).size, 2);

    // Typing into the real fields, submitting with Enter; the host refuses the address.
    await page.evaluate(() => (window.__refuse.createAccount = { code: "invalid_url", detail: "x" }));
    await page.getByRole("button", { name: "Web khác" }).click();
    const name = page.getByLabel("Tên tài khoản");
    await name.waitFor();
    assert.equal(await name.evaluate((el) => el === document.activeElement), true);
    await page.keyboard.type("Chat công ty");
    await page.getByLabel("Địa chỉ web").click();
    await page.keyboard.type("intranet");
    await page.keyboard.press("Enter");
    const alert = page.getByRole("alert");
    await alert.waitFor();
    assert.equal(await alert.textContent(), "Địa chỉ web chưa đúng.");
    assert.equal(await page.getByLabel("Địa chỉ web").getAttribute("aria-invalid"), "true");
    assert.deepEqual(await dispatched("createAccount"), [
      { type: "createAccount", recipe: "custom", name: "Chat công ty", url: "intranet" },
    ]);
    await page.mouse.move(0, 0);
    await settle(page);
    await page.screenshot({ path: join(shots, `pages-add-${colorScheme}.png`) });

    // Accepted: back to the home page.
    await page.evaluate(() => delete window.__refuse.createAccount);
    await page.getByRole("button", { name: "Thêm và mở" }).click();
    await page.locator("[data-page=home]").waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test(`welcome with accounts and the trash (${colorScheme})`, async () => {
    const { context, page, problems, dispatched } = await openPage(
      browser,
      origin,
      snapshot(ACCOUNTS),
      { colorScheme },
    );
    await page.getByText("Chọn một tài khoản ở bên trái để bắt đầu.").waitFor();
    await page.screenshot({ path: join(shots, `pages-welcome-accounts-${colorScheme}.png`) });

    await page.getByRole("button", { name: "Thùng rác (2)" }).click();
    await page.getByRole("heading", { name: "Thùng rác" }).waitFor();
    await page.getByText("chat.example.com:8443").waitFor();
    await page.mouse.move(0, 0);
    await settle(page);
    await page.screenshot({ path: join(shots, `pages-trash-${colorScheme}.png`) });

    await page.getByRole("button", { name: "Khôi phục" }).first().click();
    await page.getByRole("button", { name: "Xóa vĩnh viễn" }).nth(1).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /Chat nội bộ công ty/);
    await settle(page);
    await page.screenshot({ path: join(shots, `pages-trash-confirm-${colorScheme}.png`) });
    await dialog.getByRole("button", { name: "Xóa vĩnh viễn" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.deepEqual(await dispatched("restoreAccount"), [{ type: "restoreAccount", id: "c" }]);
    assert.deepEqual(await dispatched("purgeAccount"), [{ type: "purgeAccount", id: "d" }]);

    // Emptying: the host's answer (an empty trash) comes while the confirmation fades out, and
    // the text being read keeps its count.
    await page.getByRole("button", { name: "Dọn sạch thùng rác" }).click();
    await dialog.waitFor();
    const fading = await page.evaluate(async (accounts) => {
      const confirm = [...document.querySelectorAll("[role=dialog] button")].at(-1);
      confirm.click();
      window.__emit("vardeko://ui", {
        type: "stateChanged",
        rev: 2,
        slice: { module: "accounts", view: { accounts } },
      });
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return document.querySelector("[role=dialog]")?.textContent ?? null;
    }, ACCOUNTS.filter((a) => a.trashedAt === null));
    assert.match(fading, /^Dọn sạch thùng rác\?2 tài khoản/);
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Thùng rác trống.").waitFor();
    assert.deepEqual(await dispatched("emptyTrash"), [{ type: "emptyTrash" }]);
    // The dialog hid the service views while it was open, and gave them back.
    assert.deepEqual((await dispatched("cover")).slice(-2), [
      { type: "cover", covered: true },
      { type: "cover", covered: false },
    ]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test(`settings (${colorScheme})`, async () => {
    const { context, page, problems, dispatched } = await openPage(
      browser,
      origin,
      snapshot(ACCOUNTS.slice(0, 2), {
        notifications: {
          muted: [],
          pausedUntil: null,
          quiet: { start: 1320, end: 420 },
          hideContent: true,
        },
      }),
      { colorScheme, viewport: { width: 1280, height: 1240 } },
    );
    await page.getByRole("button", { name: "Cài đặt", exact: true }).click();
    await page.getByRole("heading", { name: "Cài đặt" }).waitFor();
    await page.mouse.move(0, 0);
    await settle(page);
    await page.screenshot({ path: join(shots, `pages-settings-${colorScheme}.png`) });

    // Recording a shortcut with real key presses: Escape does not reach anything else, Shift
    // alone keeps recording, then Control+Alt+K is sent.
    await page.getByRole("button", { name: "Ghi phím" }).click();
    await page.getByText("Bấm tổ hợp phím…").waitFor();
    await page.keyboard.press("Shift+A");
    await page.keyboard.press("Control+Alt+K");
    await page.getByText("Ctrl+Shift+O").waitFor();
    assert.deepEqual(await dispatched("updateSettings"), [
      { type: "updateSettings", patch: { globalShortcut: "CommandOrControl+Alt+K" } },
    ]);

    // The awake limit: letters are dropped, Enter commits, a number the host cannot hold is not
    // sent and the stored value comes back.
    const limit = page.getByLabel("Giới hạn tài khoản mở cùng lúc");
    await limit.fill("");
    await limit.pressSequentially("1x2");
    assert.equal(await limit.inputValue(), "12");
    await limit.press("Enter");
    await limit.fill("");
    await limit.pressSequentially("4294967296");
    await limit.press("Tab");
    assert.equal(await limit.inputValue(), "5");
    assert.deepEqual((await dispatched("updateSettings")).slice(1), [
      { type: "updateSettings", patch: { maxAwake: 12 } },
    ]);

    // The quiet hours' start, through the native time field.
    await page.getByLabel("Từ").fill("23:30");
    assert.deepEqual(await dispatched("setQuietHours"), [
      { type: "setQuietHours", quiet: { start: 1410, end: 420 } },
    ]);
    await page.getByLabel("Tự khóa sau khi không dùng").selectOption({ label: "Không tự khóa" });
    assert.deepEqual(await dispatched("setLock"), [
      { type: "setLock", lock: { enabled: true, idleMinutes: null, onScreenLock: false } },
    ]);
    assert.deepEqual(problems, []);
    await context.close();
  });
}
