"""Drives the real application from outside, the way a person uses it.

Input goes into the window as real pointer and key events (XTest, through
xdotool). Elements are found in the accessibility tree (AT-SPI), which GTK and
WebKit publish on the session's accessibility bus, and clicked at their
place on the screen. What the application did is read from outside: its
state file and log folder, the desktop stand-ins of the session runner (the
notification server and the tray watcher record what they were sent), the
signals on the session bus, the process list and screenshots.
"""

import json
import os
import shutil
import signal
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gio", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

APP_ID = "vn.vardeko.app"
SESSION = os.environ.get("VARDEKO_SESSION_DIR", "")
DATA = os.path.join(os.environ.get("XDG_DATA_HOME", ""), APP_ID)
LOGS = os.path.join(os.environ.get("XDG_STATE_HOME", ""), APP_ID, "logs")
STATE = os.path.join(DATA, "state.json")
# The password the lock screen's password window accepts for the user running
# the test (a PAM stand-in checks it, see App.start).
USER_PASSWORD = "mat-khau-thu"


class Timeout(AssertionError):
    pass


def pump():
    """Lets the bus connections of this process take in what arrived."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(condition, timeout=30.0, what="the condition"):
    """Polls the condition every 100 ms until it gives a true value, and
    returns that value; fails after the time limit."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"no {what} within {timeout:g} s")
        time.sleep(0.1)


def run(*argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True, timeout=60).stdout


class Shots:
    """Screenshots of the whole screen, numbered in the order taken."""

    def __init__(self, journey):
        base = os.environ.get("VARDEKO_E2E_SHOTS") or os.path.join(SESSION, "shots")
        self.folder = os.path.join(base, journey)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.count = 0

    @staticmethod
    def pixel(x, y):
        """The colour on screen at a point, as "#rrggbb"."""
        out = run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
        return "#" + out.split("#", 2)[-1][:6].lower()

    @staticmethod
    def colors(x, y, width, height):
        """The colours on screen in a rectangle, as (r, g, b) triples."""
        out = run("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8",
                  "txt:-")
        found = []
        for line in out.splitlines()[1:]:
            inner = line.split("(", 1)[1].split(")", 1)[0]
            found.append(tuple(int(float(v)) for v in inner.split(",")[:3]))
        return found

    def take(self, name):
        """Takes the screen once it has stayed the same for half a second
        (fades and slides take a fraction of that), or as it is after 4 s."""
        self.count += 1
        path = os.path.join(self.folder, f"{self.count:02d}-{name}.png")
        deadline = time.monotonic() + 4
        same_since = None
        previous = None
        while True:
            run("import", "-window", "root", path)
            with open(path, "rb") as f:
                current = f.read()
            now = time.monotonic()
            if current != previous:
                previous, same_since = current, now
            if now - same_since >= 0.5 or now > deadline:
                return path
            time.sleep(0.1)


class App:
    """The application as a process of its own, started and ended like a user does."""

    def __init__(self, exe):
        self.exe = exe
        self.process = None
        self.log_path = None
        self.starts = 0

    def start(self, *args):
        self.starts += 1
        self.log_path = os.path.join(SESSION, f"app-{self.starts}.log")
        env = dict(os.environ)
        env.update(pam_stand_in())
        # As users run it: without compositing, the part of the front end
        # that lies beside an account's page is not drawn again when a
        # dialog's shade fades out over it (seen with WebKitGTK 2.50).
        env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen([self.exe, *args], stdout=log, stderr=subprocess.STDOUT,
                                            env=env, start_new_session=True)
        self.wait_log("front end loaded", 60)
        return self

    @property
    def pid(self):
        return self.process.pid

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_log(self, text, timeout=20.0):
        def seen():
            if not self.alive() and text not in self.log():
                raise AssertionError(f"the application ended while waiting for {text!r}:\n"
                                     + self.log()[-4000:])
            return text in self.log()
        return wait_until(seen, timeout, f"{text!r} in the application's log")

    def wait_exit(self, timeout=30.0):
        wait_until(lambda: not self.alive(), timeout, "end of the application")
        return self.process.returncode

    def stop(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def state(self):
        with open(STATE, encoding="utf-8") as f:
            return json.load(f)

    def web_processes(self):
        """The pids of the application's web content processes."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
            children.setdefault(parent, []).append((int(entry), name))
        found, todo = [], [self.pid]
        while todo:
            for pid, name in children.get(todo.pop(), []):
                todo.append(pid)
                if name.startswith("WebKitWebProces"):
                    found.append(pid)
        return found


def pam_stand_in():
    """The password check of the lock screen goes to PAM, whose "login" stack
    checks the user's real password. The test user gets a password of its own
    through pam_wrapper's test module instead, so no account of the machine
    is touched."""
    wrapper = "/usr/lib/x86_64-linux-gnu/libpam_wrapper.so"
    matrix = "/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so"
    if not (os.path.exists(wrapper) and os.path.exists(matrix)):
        return {}
    services = os.path.join(SESSION, "pam.d")
    os.makedirs(services, exist_ok=True)
    passdb = os.path.join(SESSION, "passdb")
    user = run("id", "-un").strip()
    with open(passdb, "w") as f:
        f.write(f"{user}:{USER_PASSWORD}:login\n")
    with open(os.path.join(services, "login"), "w") as f:
        f.write(f"auth required {matrix} passdb={passdb}\n"
                f"account required {matrix} passdb={passdb}\n")
    return {"LD_PRELOAD": wrapper, "PAM_WRAPPER": "1", "PAM_WRAPPER_SERVICE_DIR": services}


class Ui:
    """The accessibility tree of one application, and real input into it."""

    def __init__(self, app):
        self.app = app
        self._root = None

    def root(self):
        if self._root is None:
            def find_app():
                desktop = Atspi.get_desktop(0)
                for i in range(desktop.get_child_count()):
                    child = desktop.get_child_at_index(i)
                    try:
                        if child is not None and child.get_process_id() == self.app.pid:
                            return child
                    except GLib.Error:
                        continue
                return None
            self._root = wait_until(find_app, 30, "application in the accessibility tree")
        return self._root

    def focus_window(self):
        """Gives the main window the keyboard, as a click on its title bar would."""
        def window():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                                 capture_output=True, text=True).stdout.split()
            return out[0] if out else None
        wid = wait_until(window, 20, "visible window of the application")
        run("xdotool", "windowfocus", "--sync", wid)
        return wid

    @staticmethod
    def _matches(acc, role, name, contains, showing):
        try:
            if role is not None and acc.get_role_name() != role:
                return False
            text = acc.get_name() or ""
            if name is not None and text != name:
                return False
            if contains is not None and contains not in text:
                return False
            if showing:
                states = acc.get_state_set()
                if not states.contains(Atspi.StateType.SHOWING):
                    return False
            return True
        except GLib.Error:
            return False

    def all(self, role=None, name=None, contains=None, within=None, showing=True, limit=None):
        """Every element below `within` (the whole application by default)
        with that role and name, in tree order."""
        found, todo = [], [within or self.root()]
        while todo:
            acc = todo.pop(0)
            if self._matches(acc, role, name, contains, showing) and acc is not within:
                found.append(acc)
                if limit and len(found) >= limit:
                    break
            try:
                count = acc.get_child_count()
            except GLib.Error:
                continue
            for i in range(count):
                try:
                    child = acc.get_child_at_index(i)
                except GLib.Error:
                    child = None
                if child is not None:
                    todo.append(child)
        return found

    def find(self, role=None, name=None, contains=None, within=None, timeout=30.0, showing=True):
        what = f"{role or 'element'} named {name or contains!r}"
        return wait_until(lambda: next(iter(self.all(role, name, contains, within, showing, 1)), None),
                          timeout, what)

    def gone(self, role=None, name=None, contains=None, within=None, timeout=30.0):
        wait_until(lambda: not self.all(role, name, contains, within, True, 1), timeout,
                   f"disappearance of {role or 'element'} named {name or contains!r}")

    def dump(self, path):
        """Writes the tree (role, name, place, showing) to a file, for a
        person reading why a journey failed."""
        lines = []

        def walk(acc, depth):
            try:
                x, y, w, h = self.box(acc)
                showing = acc.get_state_set().contains(Atspi.StateType.SHOWING)
                lines.append(f"{'  ' * depth}{acc.get_role_name()} {acc.get_name()!r} "
                             f"({x},{y},{w},{h}){'' if showing else ' hidden'}")
                for i in range(acc.get_child_count()):
                    child = acc.get_child_at_index(i)
                    if child is not None:
                        walk(child, depth + 1)
            except GLib.Error as error:
                lines.append(f"{'  ' * depth}<{error.message}>")

        walk(self.root(), 0)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    @staticmethod
    def box(acc):
        e = acc.get_extents(Atspi.CoordType.SCREEN)
        return e.x, e.y, e.width, e.height

    def point(self, acc):
        x, y, w, h = self.box(acc)
        if w <= 0 or h <= 0:
            raise AssertionError(f"{acc.get_role_name()} {acc.get_name()!r} has no place on screen")
        return x + w // 2, y + h // 2

    @staticmethod
    def move_to(x, y):
        """Puts the pointer on (x, y). `mousemove --sync` waits for the
        pointer to move, which it does not when it stands there already (a
        second click on one spot): then it is left where it is."""
        shell = dict(line.split("=", 1) for line in
                     run("xdotool", "getmouselocation", "--shell").splitlines() if "=" in line)
        if (shell.get("X"), shell.get("Y")) != (str(x), str(y)):
            run("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, acc, button=1):
        self.click_at(*self.point(acc), button)

    def hover(self, acc):
        x, y = self.point(acc)
        self.move_to(x + 1, y + 1)

    def click_at(self, x, y, button=1):
        self.move_to(x, y)
        run("xdotool", "click", str(button))

    @staticmethod
    def text_of(acc):
        """The text an editable element holds."""
        try:
            return Atspi.Text.get_text(acc, 0, -1)
        except GLib.Error:
            return None

    def fill(self, field, text):
        """Types the text into the field in place of what it holds; types
        again when the first click did not give the field the keyboard."""
        # A password field tells only how many characters it holds.
        hidden = field.get_role_name() == "password text"

        def typed():
            held = self.text_of(field)
            return held is not None and (len(held) == len(text) if hidden else held == text)

        for _attempt in range(3):
            self.click(field)
            self.key("ctrl+a", "BackSpace")
            self.type(text)
            try:
                return wait_until(typed, 3, "the typed text")
            except AssertionError:
                continue
        raise AssertionError(f"{field.get_name()!r} holds {self.text_of(field)!r}, not {text!r}")

    def type(self, text):
        run("xdotool", "type", "--delay", "40", text)

    def key(self, *keys):
        run("xdotool", "key", "--delay", "60", *keys)


class Desktop:
    """What the session's desktop stand-ins saw, and the user's part in them."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.badges = []
        self.bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                  Gio.DBusSignalFlags.NONE, self._badge)

    def _badge(self, _bus, _sender, _path, _iface, _signal, params):
        _app, props = params.unpack()
        self.badges.append(props)

    def badge(self):
        """The launcher badge as last announced: the count, or None when hidden."""
        pump()
        if not self.badges:
            return None
        last = self.badges[-1]
        return last.get("count") if last.get("count-visible") else None

    @staticmethod
    def notifications():
        path = os.path.join(SESSION, "notifications.jsonl")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def click_notification(self, nid, action="default"):
        self.bus.call_sync("org.freedesktop.Notifications", "/vardeko/test",
                           "vn.vardeko.test.Notifications", "Invoke",
                           GLib.Variant("(us)", (nid, action)), None, Gio.DBusCallFlags.NONE,
                           5000, None)

    def tray_label(self):
        """The label the application's tray item shows beside its icon."""
        path = os.path.join(SESSION, "tray.jsonl")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            items = [json.loads(line) for line in f if line.strip()]
        if not items:
            return None
        item = items[-1]
        object_path = item["service"] if item["service"].startswith("/") else "/StatusNotifierItem"
        try:
            reply = self.bus.call_sync(item["sender"], object_path, "org.freedesktop.DBus.Properties",
                                       "Get", GLib.Variant("(ss)", ("org.kde.StatusNotifierItem",
                                                                    "XAyatanaLabel")),
                                       None, Gio.DBusCallFlags.NONE, 5000, None)
        except GLib.Error:
            return None
        return reply.unpack()[0]


def files_holding(text, *folders):
    """The files under the folders whose bytes hold the text."""
    needle = text.encode()
    found = []
    for folder in folders:
        for base, _dirs, files in os.walk(folder):
            for name in files:
                path = os.path.join(base, name)
                try:
                    with open(path, "rb") as f:
                        if needle in f.read():
                            found.append(path)
                except OSError:
                    continue
    return found
