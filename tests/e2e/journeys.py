"""The whole application, used the way a person uses it.

Each journey is one test: it starts the Release-built application in the
session the runner made (tests/session/run.sh --desktop), clicks and types
into its window, and checks what a person would see, and what the desktop and
the disk got. Accounts are custom accounts pointing at the local messenger
pages of messenger.py. Screenshots of the key steps go to VARDEKO_E2E_SHOTS.

  journeys.py <journey>     runs one journey (the names are the methods below)
"""

import faulthandler
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

for tool in ("xdotool", "import", "secret-tool"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} is not installed (scripts/setup installs it)")
        sys.exit(77)
try:
    from harness import (Atspi, DATA, LOGS, STATE, USER_PASSWORD, App, Desktop, Shots,  # noqa: E402
                         Ui, files_holding, wait_until)
except (ImportError, ValueError) as missing:
    print(f"skipped: {missing} (scripts/setup installs the accessibility client)")
    sys.exit(77)
from messenger import Messenger  # noqa: E402

EXE = os.environ.get("VARDEKO_E2E_EXE", "")

# Texts of the front end and the menus, as the user sees them.
ADD = "Thêm tài khoản"
ADD_FIRST = "Thêm tài khoản đầu tiên"
CUSTOM = "Web khác"
NAME_FIELD = "Tên tài khoản"
URL_FIELD = "Địa chỉ web"
SUBMIT = "Thêm và mở"
SETTINGS = "Cài đặt"
TRASH_ITEM = "Chuyển vào thùng rác"
MUTE_ITEM = "Tắt thông báo"
ACCOUNT_SETTINGS_ITEM = "Cài đặt tài khoản…"
DETACH_ITEM = "Mở cửa sổ riêng"
RESTORE = "Khôi phục"
PURGE = "Xóa vĩnh viễn"
SLEEPING = "Đang ngủ để tiết kiệm RAM, bấm để mở"
LOCK_TITLE = "Vardeko đang khóa"
UNLOCK = "Mở khóa"
WELCOME = "Chào mừng đến với Vardeko"
PALETTE = "Bảng lệnh"
FIND = "Tìm trong trang"
FIND_CLOSE = "Đóng thanh tìm"


class Journey(unittest.TestCase):
    def setUp(self):
        if not EXE or not os.access(EXE, os.X_OK):
            self.skipTest("no application to drive (VARDEKO_E2E_EXE)")
        self.messenger = Messenger()
        self.addCleanup(self.messenger.stop)
        self.app = App(EXE)
        self.addCleanup(self.app.stop)
        self.desktop = Desktop()
        self.shots = Shots(self._testMethodName.removeprefix("test_"))
        self.ui = None

    def _callTestMethod(self, method):
        try:
            method()
        except BaseException:
            self.record_failure()
            raise

    def record_failure(self):
        """After a failure: the screen and the accessibility tree as they were."""
        if self.app.log_path is not None:
            shutil.copy(self.app.log_path, os.path.join(self.shots.folder, "failure-app.log"))
        if self.ui is not None and self.app.alive():
            self.shots.take("failure")
            self.ui.dump(os.path.join(self.shots.folder, "failure-tree.txt"))

    # ---- starting and ending ------------------------------------------------

    def start(self):
        self.app.start()
        self.ui = Ui(self.app)
        self.ui.focus_window()
        # The front end is drawn once its sidebar's settings button is there.
        self.ui.find("push button", SETTINGS, timeout=40)
        return self.ui

    def quit(self):
        """Ends the application with the quit item's shortcut."""
        self.ui.focus_window()
        self.ui.key("ctrl+q")
        self.assertEqual(self.app.wait_exit(30), 0)

    # ---- what a person sees ---------------------------------------------------

    def row(self, name, timeout=30):
        """The account's entry in the sidebar."""
        return self.ui.find("push button", name, timeout=timeout)

    def rows(self):
        """The names of the sidebar's accounts, top to bottom."""
        nav = self.ui.find("landmark", "Tài khoản")
        found = self.ui.all("push button", within=nav)
        found.sort(key=lambda acc: self.ui.box(acc)[1])
        return [acc.get_name() for acc in found]

    # The account web views are GTK widgets of their own, which the
    # accessibility tree lists whether shown or hidden; what is on screen is
    # told by colour instead: each inbox page has its own background.
    SPOT = (1000, 700)

    def shown_page(self):
        """The inbox whose page is on screen beside the sidebar, or None."""
        color = Shots.pixel(*self.SPOT)
        for inbox, background in list(self.messenger.colors.items()):
            if background == color:
                return inbox
        return None

    def page(self, inbox, timeout=30):
        """Waits until the account's page is on screen; gives its document."""
        wait_until(lambda: self.shown_page() == inbox, timeout, f"page of {inbox} on screen")
        return self.ui.find("document web", contains=f"Inbox {inbox}", showing=False)

    def visible_windows(self):
        """The X ids of the application's windows on screen."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                             capture_output=True, text=True).stdout
        return out.split()

    def page_loads(self, inbox):
        """How many times the inbox's page and its popup were loaded."""
        return len([p for p, _ in self.messenger.requests(inbox) if p in ("", "popup")])

    def page_hidden(self, inbox, timeout=30):
        wait_until(lambda: self.shown_page() != inbox, timeout, f"page of {inbox} hidden")

    def badge_on(self, row):
        """Whether the row shows an unread badge (a red pill at its top right)."""
        x, y, w, _ = self.ui.box(row)
        return any(r > 180 and g < 90 and b < 90
                   for r, g, b in Shots.colors(x + w - 20, y - 4, 24, 20))

    def state(self):
        return self.app.state()

    def account(self, name):
        for account in accounts(self.state()):
            if account["name"] == name:
                return account
        return None

    def account_id(self, name):
        return self.account(name)["id"]

    def saved(self, condition, what):
        """Waits until the state file on disk meets the condition."""
        def check():
            try:
                return condition(self.state())
            except (OSError, ValueError, KeyError):
                return False
        return wait_until(check, 30, what)

    # ---- what a person does ---------------------------------------------------

    def add_account(self, name, inbox, first=False):
        """Adds a custom account through the add page and waits for its page."""
        ui = self.ui
        ui.click(ui.find("push button", ADD_FIRST if first else None,
                         contains=None if first else ADD))
        ui.click(ui.find("toggle button", contains=CUSTOM))
        ui.fill(ui.find("entry", NAME_FIELD), name)
        ui.fill(ui.find("entry", URL_FIELD), self.messenger.url(inbox))
        ui.click(ui.find("push button", SUBMIT))
        self.row(name)
        return self.page(inbox, timeout=30)

    def unlock(self, at=None):
        """Unlocks with the user's password from the lock screen, whose
        button is clicked, or the lock screen at that point first."""
        ui = self.ui
        if at is not None:
            ui.click_at(*at)
        ui.click(ui.find("push button", UNLOCK))
        ui.fill(ui.find("password text"), USER_PASSWORD)
        ui.key("Return")
        ui.gone("dialog", LOCK_TITLE)

    def row_menu(self, name, item):
        """Chooses an item of the account's context menu."""
        self.ui.click(self.row(name), button=3)
        self.ui.click(self.ui.find("menu item", contains=item))

    def choose(self, select, option):
        """Picks an option of a drop-down list from the list it opens."""
        self.ui.click(select)
        # WebKit shows the options in a popup list of its own window.
        self.ui.click(self.ui.find("table cell", option))
        self.ui.gone("table cell", option)

    def set_sleep_rule(self, name, rule):
        """Sets the account's sleep rule in its settings dialog."""
        self.row_menu(name, ACCOUNT_SETTINGS_ITEM)
        dialog = self.ui.find("dialog", "Cài đặt tài khoản")
        self.choose(self.ui.find("combo box", "Cho tài khoản ngủ khi không dùng", within=dialog), rule)
        self.ui.click(self.ui.find("push button", "Lưu", within=dialog))
        self.ui.gone("dialog", "Cài đặt tài khoản")

    def go_to_settings(self):
        self.ui.click(self.ui.find("push button", SETTINGS))
        return self.ui.find("heading", SETTINGS)

    # ---- the journeys ---------------------------------------------------------

    def test_first_start(self):
        """First start: the welcome page; two accounts through the add page;
        the first opens beside the sidebar; switching with a click and with
        Ctrl+1 / Ctrl+2."""
        ui = self.start()
        ui.find("heading", WELCOME)
        self.shots.take("welcome")

        self.add_account("Lan", "lan", first=True)
        self.shots.take("first-account-open")
        self.add_account("Minh", "minh")
        self.assertEqual(self.rows(), ["Lan", "Minh"])
        self.page_hidden("lan")
        self.shots.take("second-account-open")

        ui.click(self.row("Lan"))
        self.page("lan")
        self.page_hidden("minh")
        self.shots.take("switched-by-click")

        ui.key("ctrl+2")
        self.page("minh")
        self.page_hidden("lan")
        ui.key("ctrl+1")
        self.page("lan")
        self.page_hidden("minh")
        self.shots.take("switched-by-shortcut")

        # The palette (Ctrl+K from the menu) finds an account by a part of
        # its name and opens it.
        ui.key("ctrl+k")
        ui.find("dialog", PALETTE)
        ui.type("min")
        self.shots.take("palette")
        ui.key("Return")
        ui.gone("dialog", PALETTE)
        self.page("minh")
        ui.key("ctrl+1")

        # The page's download lands in the Downloads folder; its popup opens
        # in a window of the application.
        page = self.page("lan")
        ui.click(ui.find("link", "Download file", within=page, showing=False))
        downloaded = os.path.join(os.environ["HOME"], "Downloads", "tep.txt")
        wait_until(lambda: os.path.exists(downloaded) and open(downloaded).read() == "file of lan\n",
                   20, "the downloaded file")
        ui.click(ui.find("link", "Open popup", within=page, showing=False))
        ui.find("document web", "Popup lan", showing=False)
        self.shots.take("popup-window")
        # Both pages got their sign-in cookie on their first visit.
        self.assertEqual(self.messenger.tokens("lan"), ["lan-1"])
        self.assertEqual(self.messenger.tokens("minh"), ["minh-1"])
        self.saved(lambda s: [a["name"] for a in accounts(s)] == ["Lan", "Minh"],
                   "both accounts in the state file")

    def test_unread_and_notifications(self):
        """Unread title → badge, tray and launcher; a page notification reaches
        the desktop with the account's name; its click opens the account; a
        muted account's next notification does not reach it."""
        ui = self.start()
        self.add_account("Lan", "lan", first=True)
        self.add_account("Minh", "minh")

        self.messenger.push("lan", title="(3) Inbox lan")
        wait_until(lambda: self.desktop.badge() == 3, 20, "launcher badge 3")
        wait_until(lambda: "3" in (self.desktop.tray_label() or ""), 20, "tray label with 3")
        self.messenger.push("minh", title="(2) Inbox minh")
        wait_until(lambda: self.desktop.badge() == 5, 20, "launcher badge 5")
        self.messenger.push("minh", title="Inbox minh")
        wait_until(lambda: self.desktop.badge() == 3, 20, "launcher badge back at 3")
        # The row's name is the account's alone: the badge is seen, not read.
        wait_until(lambda: self.badge_on(self.row("Lan")), 20, "badge on Lan's row")
        self.assertFalse(self.badge_on(self.row("Minh")))
        self.shots.take("unread-badge")

        self.messenger.push("lan", notify={"title": "Hà", "body": "Chào bạn"})
        note = wait_until(lambda: next((n for n in self.desktop.notifications()
                                        if "Chào bạn" in n["body"]), None), 20,
                          "Lan's notification at the notification server")
        self.assertEqual(note["summary"], "Lan")
        self.assertIn("Hà", note["body"])
        self.assertIn("default", note["actions"])

        # Minh is shown; the click on Lan's notification opens Lan.
        self.page("minh")
        self.desktop.click_notification(note["id"])
        self.page("lan")
        self.page_hidden("minh")
        self.shots.take("opened-by-notification")

        self.row_menu("Lan", MUTE_ITEM)
        lan = self.account_id("Lan")
        self.saved(lambda s: lan in s["notifications"]["muted"], "Lan muted in the state")
        self.shots.take("muted")
        before = len(self.desktop.notifications())
        acted = self.messenger.acted("lan")
        self.messenger.push("lan", notify={"title": "Hà", "body": "Tin thứ hai"})
        wait_until(lambda: self.messenger.acted("lan") > acted, 20, "Lan's page posting it")
        # Minh's notification comes after Lan's muted one and still arrives.
        self.messenger.push("minh", notify={"title": "Tu", "body": "Tin của Minh"})
        wait_until(lambda: any("Tin của Minh" in n["body"] for n in self.desktop.notifications()),
                   20, "Minh's notification")
        later = self.desktop.notifications()[before:]
        self.assertFalse([n for n in later if "Tin thứ hai" in n["body"]], later)

    def test_sleep_and_awake_limit(self):
        """With at most two accounts awake, opening the third puts the least
        recently seen one to sleep (moon mark, its web process gone); opening
        it wakes it with its sign-in cookie intact."""
        ui = self.start()
        self.go_to_settings()
        field = ui.find("entry", "Giới hạn tài khoản mở cùng lúc")
        ui.click(field)
        ui.type("2")
        ui.key("Return")
        self.saved(lambda s: s["settings"]["maxAwake"] == 2, "the awake limit 2 in the state")
        self.shots.take("awake-limit")
        self.add_account("Lan", "lan")
        lan_process = self.page("lan").get_process_id()
        # A new account never sleeps; Lan may, after an hour unused.
        self.set_sleep_rule("Lan", "Sau 60 phút")
        self.add_account("Minh", "minh")
        self.assertIn(lan_process, self.app.web_processes())

        self.add_account("Tu", "tu")
        # Lan, seen least recently, sleeps at the next minute's check: its web
        # process ends, its row dims and shows the moon, whose text comes up
        # on hover.
        wait_until(lambda: lan_process not in self.app.web_processes(), 75,
                   "end of Lan's web process")
        # The row says so to assistive tools too (its tooltip is the desktop's own window).
        wait_until(lambda: SLEEPING in (self.row("Lan").get_description() or ""), 20,
                   "Lan's row described as sleeping")
        ui.hover(self.row("Lan"))
        self.shots.take("third-opened-first-sleeps")
        self.assertEqual(self.messenger.tokens("lan"), ["lan-1"])
        visits = len(self.messenger.requests("lan", ""))

        ui.click(self.row("Lan"))
        self.page("lan")
        wait_until(lambda: len(self.messenger.requests("lan", "")) > visits, 20,
                   "Lan's page asked for again")
        self.assertEqual(self.messenger.requests("lan", "")[-1][1], "session=lan-1")
        self.assertEqual(self.messenger.tokens("lan"), ["lan-1"], "a new sign-in was needed")
        self.shots.take("woken-signed-in")

    def test_trash_and_restore(self):
        """Trash from the row menu, restore from the trash page, delete for
        good; the data folder is gone after the next start."""
        ui = self.start()
        self.add_account("Lan", "lan", first=True)
        self.add_account("Minh", "minh")
        profile = self.account("Lan")["profile"]
        folder = os.path.join(DATA, profile)
        self.assertTrue(os.path.isdir(folder), os.listdir(DATA))

        self.row_menu("Lan", TRASH_ITEM)
        ui.gone("push button", "Lan")
        self.shots.take("trashed")
        ui.click(ui.find("push button", contains="Thùng rác (1)"))
        ui.find("heading", "Thùng rác")
        self.shots.take("trash-page")
        ui.click(ui.find("push button", RESTORE))
        self.row("Lan")
        self.shots.take("restored")

        self.row_menu("Lan", TRASH_ITEM)
        ui.gone("push button", "Lan")
        ui.click(ui.find("push button", contains="Thùng rác (1)"))
        ui.click(ui.find("push button", PURGE))
        dialog = ui.find("dialog", contains="Xóa vĩnh viễn")
        self.shots.take("purge-confirmation")
        ui.click(ui.find("push button", PURGE, within=dialog))
        self.saved(lambda s: [a["name"] for a in accounts(s)] == ["Minh"], "only Minh left")
        ui.gone("push button", PURGE)
        ui.gone("push button", contains="Thùng rác (")
        self.shots.take("purged")

        self.quit()
        self.start()
        self.row("Minh")
        wait_until(lambda: not os.path.exists(folder), 20, "removal of Lan's data folder")
        self.shots.take("after-restart")

    def test_account_dialog(self):
        """The account's settings dialog from its row menu: zoom and sleep rule
        saved, and the page's zoom changes. The find bar over the page, closed
        by Escape or by its × button, gives the keyboard back to the page."""
        ui = self.start()
        self.add_account("Lan", "lan", first=True)
        heading = ui.find("heading", "Inbox lan", within=self.page("lan"))
        _, _, _, height = ui.box(heading)

        self.row_menu("Lan", ACCOUNT_SETTINGS_ITEM)
        dialog = ui.find("dialog", "Cài đặt tài khoản")
        self.page_hidden("lan")
        slider = ui.find("slider", "Thu phóng trang", within=dialog)
        ui.click(slider)
        ui.key("Home", *["Right"] * 10)
        wait_until(lambda: Atspi.Value.get_current_value(slider) == 150, 10, "zoom 150 on the slider")
        self.choose(ui.find("combo box", "Cho tài khoản ngủ khi không dùng", within=dialog),
                    "Sau 30 phút")
        self.shots.take("dialog-edited")
        ui.click(ui.find("push button", "Lưu", within=dialog))
        ui.gone("dialog", "Cài đặt tài khoản")
        account = self.saved(lambda s: accounts(s)[0]["zoom"] == 150 and accounts(s)[0],
                             "zoom 150 in the state")
        self.assertEqual(account["hibernate"], {"kind": "afterIdle", "minutes": 30})

        heading = ui.find("heading", "Inbox lan", within=self.page("lan"))
        wait_until(lambda: ui.box(heading)[3] >= height * 1.4, 20, "the page drawn at 150 %")
        # The dialog's shade over the sidebar has gone with it.
        wait_until(lambda: min(Shots.colors(37, 600, 1, 1)[0]) >= 0xe0, 10,
                   "the sidebar without shade")
        self.shots.take("page-zoomed")

        # Writing a message, the person looks something up with the find bar
        # and types on once it is closed, without clicking back into the page:
        # the keys go to the message again, and none typed into the bar do.
        page = self.page("lan")
        keys = ui.find("status bar", "Keys", within=page, showing=False)
        message = ui.find("entry", "Message", within=page, showing=False)
        ui.click(message)
        ui.type("chao")
        received = "chao"
        wait_until(lambda: ui.text_of(keys) == received, 10, "the message's keys in the page")
        closings = (("escape", lambda: ui.key("Escape")),
                    ("close-button", lambda: ui.click(ui.find("push button", FIND_CLOSE))))
        for way, close in closings:
            ui.key("ctrl+f")
            search = ui.find("entry", FIND)
            ui.type("Inbox")
            wait_until(lambda: ui.text_of(search) == "Inbox", 10, "the search in the find bar")
            self.shots.take(f"find-bar-before-{way}")
            close()
            ui.gone("entry", FIND)
            ui.type(f" {way}")
            received += f" {way}"
            wait_until(lambda: ui.text_of(keys) == received, 10, f"the keys typed after {way}")
            # ...into the message, where the person was writing.
            wait_until(lambda: ui.text_of(message) == received, 10, f"the message after {way}")
            self.shots.take(f"typed-on-after-{way}")

    def test_lock(self):
        """Lock from the settings page; the lock screen covers everything and
        the menu's shortcuts show nothing behind it; the password window
        unlocks; locked again while an account is shown, its page goes under
        the lock screen. Locked while the account has a window of its own and
        its page a popup, both leave the screen until the unlock."""
        ui = self.start()
        self.add_account("Lan", "lan", first=True)
        self.go_to_settings()
        self.page_hidden("lan")
        ui.click(ui.find("toggle button", "Khóa Vardeko"))
        self.saved(lambda s: s["security"]["settings"]["enabled"], "the lock enabled in the state")
        self.shots.take("lock-enabled")
        ui.click(ui.find("push button", "Khóa ngay"))
        ui.find("dialog", LOCK_TITLE)
        self.shots.take("locked")

        # While locked the menu's account shortcut and the palette's show
        # nothing: the lock screen stays over everything.
        ui.key("ctrl+1", "ctrl+k")
        ui.find("dialog", LOCK_TITLE)
        self.assertFalse(ui.all("dialog", PALETTE))
        self.assertIsNone(self.shown_page())

        # A wrong password keeps the lock; the user's own opens it.
        ui.click(ui.find("push button", UNLOCK))
        ui.fill(ui.find("password text"), "not-the-password")
        ui.key("Return")
        ui.find("push button", UNLOCK)
        ui.find("dialog", LOCK_TITLE)
        self.assertIsNone(self.shown_page())
        ui.click(ui.find("push button", UNLOCK))
        password = ui.find("password text")
        self.shots.take("password-window")
        ui.fill(password, USER_PASSWORD)
        ui.key("Return")
        ui.gone("dialog", LOCK_TITLE)
        # The account chosen while locked was opened out of sight; it shows
        # only now.
        self.page("lan")
        self.shots.take("unlocked")
        ui.key("ctrl+k")
        ui.find("dialog", PALETTE)
        ui.key("Escape")
        ui.gone("dialog", PALETTE)

        # Locked from the menu while the account is shown.
        ui.key("ctrl+shift+l")
        ui.find("dialog", LOCK_TITLE)
        self.page_hidden("lan")
        self.shots.take("locked-over-account")
        self.unlock()

        # What the page opened over the main window goes at the lock too.
        # Locked by the desktop's screen lock: while a list, a menu or a
        # dialog is open, the application's own keys do not reach it. The
        # list and the page's menu close, so that keys typed while locked
        # choose nothing and reload nothing; the file chooser leaves the
        # screen, the lock screen taking the clicks where it was, and comes
        # back as it was at the unlock.
        page = self.page("lan")
        chosen = ui.find("status bar", "Chosen", within=page, showing=False)
        ui.click(ui.find("combo box", "Status", within=page))
        ui.find("table cell", "Busy")
        self.shots.take("list-open")
        screen_lock()
        ui.find("dialog", LOCK_TITLE)
        ui.gone("table cell", "Busy")
        ui.key("Down", "Down", "Return")
        self.shots.take("locked-over-list")
        self.unlock()
        self.page("lan")
        self.assertEqual(ui.text_of(chosen), "")

        loads = self.page_loads("lan")
        ui.click_at(*self.SPOT, button=3)
        ui.find("menu item", "Reload")
        screen_lock()
        ui.find("dialog", LOCK_TITLE)
        ui.gone("menu item", "Reload")
        ui.key("Down", "Down", "Down", "Return")
        self.shots.take("locked-over-menu")
        self.unlock()
        self.page("lan")
        self.assertEqual(self.page_loads("lan"), loads)

        [main] = wait_until(lambda: len(self.visible_windows()) == 1 and self.visible_windows(),
                            10, "the main window alone on screen")
        ui.click(ui.find("push button", "Attach", within=page))
        [chooser] = wait_until(lambda: [w for w in self.visible_windows() if w != main],
                               20, "the file chooser on screen")
        place = window_place(chooser)
        self.shots.take("file-chooser")
        screen_lock()
        ui.find("dialog", LOCK_TITLE)
        wait_until(lambda: self.visible_windows() == [main], 10, "only the main window on screen")
        self.shots.take("locked-over-file-chooser")
        self.unlock(at=(place[0] + place[2] // 2, place[1] + place[3] // 2))
        wait_until(lambda: chooser in self.visible_windows(), 10, "the file chooser back")
        self.assertEqual(window_place(chooser), place)
        self.shots.take("file-chooser-back")
        ui.key("Escape")
        wait_until(lambda: self.visible_windows() == [main], 10, "the file chooser closed")
        self.assertEqual(ui.text_of(chosen), "")

        # The account in a window of its own, and its page's popup, with a
        # reply begun: locked from the popup, neither window stays on screen
        # nor takes what is typed; unlocked, both are back as they were.
        self.row_menu("Lan", DETACH_ITEM)
        wait_until(lambda: len(self.visible_windows()) == 2, 20, "Lan's window on screen")
        page = ui.find("document web", contains="Inbox lan", showing=False)
        ui.click(ui.find("link", "Open popup", within=page))
        reply = ui.find("entry", "Trả lời", within=ui.find("document web", "Popup lan"))
        ui.fill(reply, "xin chao")
        windows = wait_until(lambda: len(self.visible_windows()) == 3 and self.visible_windows(),
                             20, "the detached window and the popup on screen")
        places = {wid: window_place(wid) for wid in windows}
        loads = self.page_loads("lan")
        self.shots.take("detached-and-popup")
        ui.key("ctrl+shift+l")
        ui.find("dialog", LOCK_TITLE)
        wait_until(lambda: self.visible_windows() == [main], 10, "only the main window on screen")
        ui.type("abc")
        self.shots.take("locked-with-detached")
        self.assertEqual(self.visible_windows(), [main])
        self.unlock()
        wait_until(lambda: sorted(self.visible_windows()) == sorted(windows), 10,
                   "the detached window and the popup back on screen")
        self.assertEqual({wid: window_place(wid) for wid in windows}, places)
        self.assertEqual(ui.text_of(reply), "xin chao")
        self.assertEqual(self.page_loads("lan"), loads)
        self.shots.take("unlocked-with-detached")

    def test_restart(self):
        """Quit with Ctrl+Q and start again: the same accounts, order, active
        account, settings and sign-in cookies. A state file damaged by hand:
        the backup is used."""
        ui = self.start()
        self.add_account("Lan", "lan", first=True)
        self.add_account("Minh", "minh")
        self.add_account("Tu", "tu")
        self.go_to_settings()
        self.choose(ui.find("combo box", "Thanh bên"), "Đầy đủ")
        self.saved(lambda s: s["settings"]["sidebar"] == "full", "the full sidebar in the state")
        ui.click(self.row("Minh"))
        self.page("minh")
        self.shots.take("before-quit")
        order = self.rows()
        self.quit()

        ui = self.start()
        self.page("minh", timeout=40)
        self.assertEqual(self.rows(), order)
        ui.find("push button", contains="Thu gọn thanh bên")
        for inbox in ("lan", "minh", "tu"):
            self.assertEqual(len(self.messenger.tokens(inbox)), 1, inbox)
        wait_until(lambda: self.messenger.requests("minh", "")[-1][1] == "session=minh-1", 20,
                   "Minh's page loaded again with its cookie")
        self.shots.take("after-restart")
        self.quit()

        backup = STATE.replace(".json", ".json.bak")
        with open(backup, encoding="utf-8") as f:
            import json
            names = [a["name"] for a in accounts(json.load(f)) if a["trashedAt"] is None]
        self.assertTrue(names)
        with open(STATE, "w") as f:
            f.write('{"version": 1, "accounts": [')
        self.start()
        for name in names:
            self.row(name, timeout=40)
        self.assertNotIn("state unreadable", self.app.log())
        self.shots.take("from-backup")
        self.quit()

        # With the backup damaged too, the state file is set aside and the
        # application starts afresh.
        for path in (STATE, backup):
            with open(path, "w") as f:
                f.write('{"version": 1, "accounts": [')
        ui = self.start()
        ui.find("heading", WELCOME)
        self.assertIn("state unreadable, quarantining", self.app.log())
        self.assertTrue([n for n in os.listdir(DATA) if n.startswith("state.broken-")])
        self.shots.take("both-damaged-fresh-start")

    def test_proxy(self):
        """An account behind an HTTP proxy with a password loads its page; Test
        shows the address; the password lives in the keyring only."""
        proxy = Tinyproxy(self)
        ui = self.start()
        self.add_account("Lan", "lan", first=True)
        self.row_menu("Lan", ACCOUNT_SETTINGS_ITEM)
        dialog = ui.find("dialog", "Cài đặt tài khoản")
        ui.click(ui.find("page tab", "Mạng", within=dialog))
        self.choose(ui.find("combo box", "Loại proxy", within=dialog), "HTTP")
        for label, text in (("Máy chủ", "127.0.0.1"), ("Cổng", str(proxy.port)),
                            ("Tên đăng nhập", proxy.user)):
            ui.fill(ui.find("entry", label, within=dialog), text)
        ui.fill(ui.find("password text", within=dialog), proxy.password)
        self.shots.take("proxy-typed")
        ui.click(ui.find("push button", "Lưu proxy", within=dialog))
        self.saved(lambda s: (accounts(s)[0]["proxy"] or {}).get("hasPassword"),
                   "the proxy with a password in the state")
        test = ui.find("push button", "Kiểm tra", within=dialog)
        wait_until(lambda: test.get_state_set().contains(
            Atspi.StateType.ENABLED), 20, "the Test button enabled")
        ui.click(test)

        def outcome():
            # The status is drawn anew for each state of the probe.
            for status in ui.all("status bar", within=dialog):
                text = ui.text_of(status) or ""
                if re.search(r"IP: \S|Không kết nối được: \S", text):
                    return text
            return None
        shown = wait_until(outcome, 40, "the probe's outcome")
        self.shots.take("proxy-tested")
        # The probe asked the public address service through the proxy, and
        # the proxy let it through with the password from the keyring. On a
        # machine with no way out the service cannot answer, and the failure
        # is shown in its place.
        self.assertTrue(proxy.authenticated_connect("api.ipify.org"), proxy.log())
        if not shown.startswith("IP: "):
            self.assertNotIn("407", shown)

        ui.key("Escape")
        ui.gone("dialog", "Cài đặt tài khoản")
        requests_before = proxy.log().count("/lan/")
        ui.click(self.row("Lan"))
        self.page("lan")
        wait_until(lambda: proxy.log().count("/lan/") > requests_before, 30,
                   "Lan's page through the proxy")
        self.shots.take("page-through-proxy")

        account_id = self.account("Lan")["id"]
        stored = subprocess.run(["secret-tool", "lookup", "account", account_id],
                                capture_output=True, text=True).stdout
        self.assertEqual(stored, proxy.password)
        self.assertEqual(files_holding(proxy.password, DATA, LOGS), [])


def screen_lock():
    """The desktop's screen saver says the screen is locked."""
    subprocess.run(["gdbus", "emit", "--session", "--object-path", "/org/freedesktop/ScreenSaver",
                    "--signal", "org.freedesktop.ScreenSaver.ActiveChanged", "true"],
                   check=True, capture_output=True, timeout=60)


def window_place(wid):
    """Where the window is on screen, and its size."""
    shell = dict(line.split("=", 1) for line in
                 subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], check=True,
                                capture_output=True, text=True).stdout.splitlines() if "=" in line)
    return tuple(int(shell[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def accounts(state):
    """The account records of a state file, trashed ones included."""
    return state["accounts"]["accounts"]


class Tinyproxy:
    """An HTTP proxy on loopback that asks for a user name and password."""

    user = "lan"
    password = "mat-khau-proxy-7"

    def __init__(self, test):
        if not shutil.which("tinyproxy"):
            test.skipTest("tinyproxy is not installed")
        import socket
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        folder = os.path.join(os.environ["VARDEKO_SESSION_DIR"], "tinyproxy")
        os.makedirs(folder, exist_ok=True)
        self.log_path = os.path.join(folder, "tinyproxy.log")
        conf = os.path.join(folder, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write(f"Port {self.port}\nListen 127.0.0.1\nTimeout 60\nLogFile \"{self.log_path}\"\n"
                    f"LogLevel Info\nMaxClients 20\nAllow 127.0.0.1\n"
                    f"BasicAuth {self.user} {self.password}\n")
        self.process = subprocess.Popen(["tinyproxy", "-d", "-c", conf],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.stop)

        def listening():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.port)) == 0
        wait_until(listening, 10, "tinyproxy listening")

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def authenticated_connect(self, host):
        """Whether the proxy took a tunnel request to the host past its
        password check (it then goes on to reach the host)."""
        return f"opening connection to {host}:443" in self.log()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def main():
    # A call that never returns (a tool, the bus) shows where it hangs
    # before the session runner's time limit ends the journey.
    faulthandler.dump_traceback_later(240, exit=True)
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    suite = unittest.TestSuite([Journey("test_" + sys.argv[1])])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if result.wasSuccessful():
        return 77 if result.skipped else 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
