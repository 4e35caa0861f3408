// Drives the overlays of the built front end in headless Chromium against a fake host, with real
// clicks and key presses: the account dialog's four tabs opened from the row menu, the palette
// over the dialog and on its own, the find bar and the lock screen. Screenshots in light and dark
// go to test-results/screenshots.

import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { account, snapshot } from "./fixtures.mjs";
import { openPage, shots, withBrowser } from "./harness.mjs";

// An id a hand-edited state file could hold: blanks, quotes and selector characters.
const ODD_ID = `q "x" ]#y`;

const ACCOUNTS = [
  account("a", "zalo", "Bán hàng", {
    group: "Work",
    proxy: { kind: "http", host: "10.0.0.2", port: 3128, username: "shop", hasPassword: true },
  }),
  account("b", "telegram", "Trần Văn Nam", { group: "Nhà" }),
  account(ODD_ID, "whatsapp", "Đức"),
];

const SNAPSHOT = snapshot(ACCOUNTS, {
  security: {
    settings: { enabled: true, idleMinutes: null, onScreenLock: false },
    locked: false,
    authenticating: false,
  },
  network: { probes: { a: { state: "ok", ip: "203.0.113.9" } } },
});

/** Waits until opening and closing animations have settled. */
const settle = (page) => page.waitForTimeout(450);

const env = withBrowser();

for (const colorScheme of ["light", "dark"]) {
  test(`account dialog, palette, find bar and lock screen (${colorScheme})`, async () => {
    const { context, page, problems, dispatched, push } = await openPage(env.browser, env.origin, SNAPSHOT, {
      colorScheme,
    });
    const shot = (name) => page.screenshot({ path: join(shots, `overlays-${name}-${colorScheme}.png`) });
    const action = (name) => page.evaluate((a) => window.__emit("vardeko://action", { action: a }), name);
    let rev = 1;
    const view = (module, v) => push({ type: "stateChanged", rev: ++rev, slice: { module, view: v } });
    const covers = async () => (await dispatched("cover")).map((c) => c.covered);
    // Corner radii as drawn: 12 px for rows and notes, 16 px for the palette and the unlock button.
    const radii = {};
    const radius = async (name, locator) => {
      radii[name] = await locator.evaluate((el) => getComputedStyle(el).borderTopLeftRadius);
    };

    // The dialog, from the row menu.
    const row = page.getByText("Bán hàng", { exact: true });
    await row.waitFor();
    await row.click({ button: "right" });
    await page.getByRole("menuitem", { name: "Cài đặt tài khoản…" }).click();
    const dialog = page.getByRole("dialog", { name: "Cài đặt tài khoản" });
    await dialog.waitFor();
    const name = page.getByLabel("Tên tài khoản");
    assert.equal(await name.evaluate((el) => el === document.activeElement), true);
    const selected = () => name.evaluate((el) => el.selectionEnd - el.selectionStart);
    assert.equal(await selected(), "Bán hàng".length);
    // Focus that comes back by a click selects the whole name too, not just a caret.
    await page.getByLabel("Nhóm", { exact: true }).click();
    await name.click();
    assert.equal(await selected(), "Bán hàng".length);
    const slider = page.getByRole("slider", { name: "Thu phóng trang" });
    await slider.focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.getByLabel("Cho tài khoản ngủ khi không dùng").selectOption({ label: "Sau 30 phút" });
    await settle(page);
    await shot("dialog-general");

    // The palette over the dialog: the cover was asked for once and stays after the palette.
    await action("palette");
    const palette = page.getByRole("dialog", { name: "Bảng lệnh" });
    await palette.waitFor();
    await page.keyboard.press("Escape");
    await palette.waitFor({ state: "detached" });
    assert.equal(await dialog.isVisible(), true);
    assert.deepEqual(await covers(), [false, true]);

    await page.getByRole("tab", { name: "Mạng" }).click();
    assert.equal(await dialog.getByRole("status").textContent(), "IP: 203.0.113.9");
    assert.equal(
      await page.getByLabel("Mật khẩu").getAttribute("placeholder"),
      "Để trống để giữ mật khẩu đã lưu",
    );
    await settle(page);
    await shot("dialog-network");
    // A proxy save the host has not answered yet: what is typed meanwhile stays to be saved, and
    // Test, which probes the saved proxy, waits for it.
    const button = (label) => page.getByRole("button", { name: label, exact: true });
    await page.evaluate(() => (window.__hold.setProxy = true));
    await page.getByLabel("Cổng").fill("8080");
    await button("Lưu proxy").click();
    // Another tab and back while the host answers: the tab shows the port sent, still on its way.
    await page.getByRole("tab", { name: "Quyền" }).click();
    await page.getByRole("tab", { name: "Mạng" }).click();
    assert.equal(await page.getByLabel("Cổng").inputValue(), "8080");
    assert.equal(await button("Kiểm tra").isEnabled(), false);
    await page.getByLabel("Máy chủ").fill("proxy.example");
    await page.getByLabel("Mật khẩu").fill("mới");
    assert.equal(await button("Lưu proxy").isEnabled(), false);
    await page.evaluate(() => window.__release("setProxy"));
    // Answered: Save comes back for the edits typed meanwhile.
    await page.getByRole("button", { name: "Lưu proxy", exact: true, disabled: false }).waitFor();
    assert.equal(await button("Kiểm tra").isEnabled(), false);
    assert.equal(await page.getByLabel("Máy chủ").inputValue(), "proxy.example");
    assert.equal(await page.getByLabel("Mật khẩu").inputValue(), "mới");
    await shot("dialog-network-edited");
    await page.getByRole("tab", { name: "Quyền" }).click();
    await page.getByText("Luôn chặn").click();
    await radius("media choice", page.getByText("Luôn chặn"));
    await settle(page);
    await shot("dialog-media");
    await page.getByRole("tab", { name: "Nâng cao" }).click();
    await page.getByRole("note").waitFor();
    await radius("note", page.getByRole("note"));
    await settle(page);
    await shot("dialog-advanced");

    // Enter in a proxy field saves the dialog's edits, not the proxy.
    await page.getByRole("tab", { name: "Mạng" }).click();
    await page.getByLabel("Máy chủ").press("Enter");
    await dialog.waitFor({ state: "detached" });
    assert.deepEqual(await dispatched("updateAccount"), [
      {
        type: "updateAccount",
        id: "a",
        patch: { zoom: 120, hibernate: { kind: "afterIdle", minutes: 30 }, media: "deny" },
      },
    ]);
    assert.deepEqual(await dispatched("setProxy"), [
      { type: "setProxy", id: "a", proxy: { kind: "http", host: "10.0.0.2", port: 8080, username: "shop" } },
    ]);
    assert.deepEqual(await covers(), [false, true, false]);

    // The palette with a query; the highlighted entry is found by its id whatever the id holds.
    await action("palette");
    await palette.waitFor();
    const field = page.getByRole("combobox");
    assert.equal(await field.evaluate((el) => el === document.activeElement), true);
    await page.keyboard.type("đ");
    const highlighted = () =>
      field.evaluate((el) => document.getElementById(el.getAttribute("aria-activedescendant"))?.textContent);
    assert.equal(await highlighted(), "ĐứcWhatsApp");
    await page.keyboard.press("ArrowDown");
    assert.equal(await highlighted(), "Cài đặt");
    await radius("palette entry", page.getByRole("option", { selected: true }));
    await radius("palette", palette);
    await page.keyboard.press("ArrowUp");
    await settle(page);
    await shot("palette");
    await page.keyboard.press("Enter");
    await palette.waitFor({ state: "detached" });
    assert.deepEqual(await dispatched("activate"), [{ type: "activate", id: ODD_ID }]);

    // A press on the dimmed area closes it.
    await action("palette");
    await palette.waitFor();
    await page.mouse.click(640, 790);
    await palette.waitFor({ state: "detached" });

    // The find bar of the shown account.
    await action("find");
    assert.equal(await page.getByRole("search").count(), 0);
    await view("sessions", { active: "a", phases: { a: "ready" }, detached: [] });
    await action("find");
    const find = page.getByRole("textbox", { name: "Tìm trong trang" });
    await find.waitFor();
    await page.keyboard.type("ab");
    await page.keyboard.press("Shift+Enter");
    await page.mouse.move(0, 0);
    await shot("find");
    await page.keyboard.press("Escape");
    await find.waitFor({ state: "detached" });
    const q = (query, backwards = false) => ({ type: "find", id: "a", query, backwards });
    assert.deepEqual(await dispatched("find"), [q("a"), q("ab"), q("ab", true), q("")]);

    // Locked: over everything, nothing behind it reachable by keys or the host's actions.
    await action("find");
    await find.waitFor();
    await view("security", {
      settings: { enabled: true, idleMinutes: null, onScreenLock: false },
      locked: true,
      authenticating: false,
    });
    const lock = page.getByRole("dialog", { name: "Vardeko đang khóa" });
    await lock.waitFor();
    for (let i = 0; i < 6; i += 1) {
      await page.keyboard.press("Tab");
      assert.equal(await lock.evaluate((el) => el.contains(document.activeElement)), true);
    }
    await page.keyboard.press("Escape");
    await page.keyboard.type("x");
    await action("palette");
    await settle(page);
    assert.equal(await palette.count(), 0);
    // Hidden from assistive technology behind the lock, so found by its place.
    const behind = page.locator("[data-slot=find-bar] input");
    assert.equal(await behind.inputValue(), "");
    assert.equal(await behind.isVisible(), true);
    const box = await lock.boundingBox();
    assert.deepEqual(box, { x: 0, y: 0, width: 1280, height: 820 });
    await shot("lock");
    await radius("unlock button", page.getByRole("button", { name: "Mở khóa" }));
    assert.deepEqual(radii, {
      "media choice": "12px",
      note: "12px",
      "palette entry": "12px",
      palette: "16px",
      "unlock button": "16px",
    });
    await page.getByRole("button", { name: "Mở khóa" }).click();
    assert.deepEqual(await dispatched("unlock"), [{ type: "unlock" }]);
    assert.deepEqual(await covers(), [false, true, false, true, false, true, false, true]);

    assert.deepEqual(problems, []);
    await context.close();
  });
}
