#!/usr/bin/env python3
"""The whole application beside the bare engine (bare_engine.cpp), on one display.

Both programs run under one Xvfb and one session bus, alternating, several
rounds, against local pages served on loopback, each run in fresh home and XDG
folders. Per run: the time from exec to the first page loaded (the
application: its front end loaded, and its front end's first call to the host)
and the memory of the whole process tree (proportional set size, and private
memory, which other programs on the machine do not move) with 0, 1, 2 and 4
awake accounts (the bare engine: one page plus one hidden page per account,
each in its own web context); with 4 accounts also the CPU time the tree uses
while idle. The application gets its accounts from a state file written
before it starts: custom accounts that never sleep, which it opens in the
background one after another.

Each figure is printed as min/median/max over the rounds and as the ratio of
the medians (application / bare engine). The machine may be shared: compare
only figures of one run of this script.

Run by hand on a build without sanitizers:
  cmake -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release \\
      --target vardeko vardeko_bare_engine
  bench/engine_compare.py --build build/release
"""

import argparse
import datetime
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

ACCOUNT_COUNTS = (0, 1, 2, 4)
IDLE_ACCOUNTS = 4
APP_ID = "vn.vardeko.app"
# The front end's first call shows in the log at this level only.
APP_LOG_FILTER = "info,vardeko_lib=debug,vardeko_lib::ipc=trace"
CLK_TCK = os.sysconf("SC_CLK_TCK")

# A page of a messenger's size on screen: a list of messages built by script
# and a clock that ticks, as a web client's timers do.
PAGE = """<!doctype html>
<html lang="vi"><head><meta charset="utf-8"><title>(1) Chat</title>
<style>
body { font: 14px sans-serif; margin: 0; display: flex; height: 100vh; }
nav { width: 260px; background: #f0f2f5; overflow: auto; }
main { flex: 1; overflow: auto; padding: 8px; }
.m { margin: 4px 0; padding: 6px 10px; border-radius: 12px; background: #e4f0ff; max-width: 60%; }
.m:nth-child(2n) { background: #fff; border: 1px solid #ddd; margin-left: auto; }
</style></head>
<body><nav id="people"></nav><main id="messages"></main><footer id="clock"></footer>
<script>
const people = document.getElementById("people");
for (let i = 0; i < 60; i++) {
  const p = document.createElement("div");
  p.textContent = "Người bạn " + i + " · tin nhắn mới nhất";
  people.appendChild(p);
}
const messages = document.getElementById("messages");
for (let i = 0; i < 400; i++) {
  const m = document.createElement("div");
  m.className = "m";
  m.textContent = "Tin nhắn " + i + ": xin chào, hẹn gặp lại vào ngày mai nhé!";
  messages.appendChild(m);
}
CLOCK
</script></body></html>
"""
ACCOUNT_PAGE = PAGE.replace("CLOCK", """setInterval(() => {
  document.getElementById("clock").textContent = new Date().toISOString();
}, 1000);""").encode()
# The bare engine's stand-in for the front end's first screen: short and
# quiet. (A long page on screen keeps WebKit's compositor repainting under
# Xvfb's software GL, which would charge the bare engine for a page the
# application never shows.)
FRONT_PAGE = PAGE.replace("CLOCK", "").replace("i < 400", "i < 10").replace("i < 60", "i < 8").encode()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the server's own name)
        body = FRONT_PAGE if self.path == "/front" else ACCOUNT_PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve_pages():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return "http://127.0.0.1:%d/" % server.server_address[1]


# ---- The process tree -------------------------------------------------------

def process_tree(root):
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        parents[int(name)] = int(stat[stat.rindex(")") + 2:].split()[1])
    tree, grew = {root}, True
    while grew:
        grew = False
        for pid, ppid in parents.items():
            if ppid in tree and pid not in tree:
                tree.add(pid)
                grew = True
    return tree


def tree_memory_mib(root):
    """PSS and private memory (USS) of the whole tree and of its accounts' share.

    PSS shares a library's pages among every process on the machine that maps
    them, so it moves with what else runs; private memory does not. The
    accounts' share is every process but the program itself and the first web
    and network processes it started, which serve the first page (the
    application's front end): counting the accounts' own processes keeps the
    front end's settling out of the figure."""
    records = []
    for pid in process_tree(root):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().split(b"\0")[0].decode(errors="replace")
            pss = private = 0
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key == "Pss":
                        pss += int(rest.split()[0])
                    elif key in ("Private_Clean", "Private_Dirty"):
                        private += int(rest.split()[0])
        except OSError:
            continue
        records.append((pid, command, pss / 1024, private / 1024))
    records.sort()
    first = set()
    for kind in ("WebKitWebProcess", "WebKitNetworkProcess"):
        pids = [pid for pid, command, _, _ in records if command.endswith(kind)]
        first.update(pids[:1])
    accounts = [r for r in records if r[0] != root and r[0] not in first]
    return {
        "pss": sum(r[2] for r in records), "private": sum(r[3] for r in records),
        "accounts_pss": sum(r[2] for r in accounts),
        "accounts_private": sum(r[3] for r in accounts),
    }


def tree_cpu_seconds(root):
    total = 0
    for pid in process_tree(root):
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / CLK_TCK


# ---- One run of either program -----------------------------------------------

class Run:
    """A program started in fresh folders; figures are in seconds and MiB."""

    def __init__(self, args, env_extra):
        self.home = tempfile.mkdtemp(prefix="vardeko-bench-")
        env = dict(os.environ)
        for key, sub in (("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache")):
            env[key] = os.path.join(self.home, sub)
            os.makedirs(env[key])
        env["XDG_RUNTIME_DIR"] = os.path.join(self.home, "run")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env.update(NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory", NO_COLOR="1")
        env.update(env_extra)
        self.env = env
        self.args = args
        self.proc = None
        self.started = None

    def start(self, stdout):
        self.started = time.time()
        self.proc = subprocess.Popen(self.args, env=self.env, stdout=stdout,
                                     stderr=subprocess.STDOUT)

    def measure(self, settle, idle):
        time.sleep(settle)
        figures = tree_memory_mib(self.proc.pid)
        if idle:
            before = tree_cpu_seconds(self.proc.pid)
            time.sleep(idle)
            figures["idle_cpu"] = tree_cpu_seconds(self.proc.pid) - before
        return figures

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def wait_until(check, limit, proc, what):
    deadline = time.time() + limit
    while True:
        found = check()
        if found:
            return found
        if proc.poll() is not None:
            raise RuntimeError("%s ended (status %s) before %s" % (proc.args[0], proc.returncode, what))
        if time.time() > deadline:
            raise RuntimeError("no %s within %d s" % (what, limit))
        time.sleep(0.01)


def log_time(line):
    stamp = line.split(None, 1)[0]
    return datetime.datetime.fromisoformat(stamp.replace("Z", "+00:00")).timestamp()


def state_with_accounts(address, count):
    accounts = [{
        "id": "bench%d" % n, "recipe": "custom", "name": "Bench %d" % n,
        "url": "%saccount-%d" % (address, n), "profile": str(uuid.UUID(int=n + 1, version=4)),
        "createdAt": 1, "hibernate": {"kind": "never"},
    } for n in range(count)]
    return {"version": 1, "accounts": {"accounts": accounts, "purgeQueue": []}}


def run_app(exe, address, count, settle, idle, env_extra):
    run = Run([exe], dict(env_extra, VARDEKO_LOG=APP_LOG_FILTER))
    try:
        data = os.path.join(run.env["XDG_DATA_HOME"], APP_ID)
        os.makedirs(data)
        with open(os.path.join(data, "state.json"), "w") as f:
            json.dump(state_with_accounts(address, count), f)
        log_path = os.path.join(run.home, "app.log")
        with open(log_path, "w") as log:
            run.start(log)

        def lines():
            with open(log_path, errors="replace") as f:
                return f.read().splitlines()

        def first(text):
            return next((line for line in lines() if text in line), None)

        def first_call():
            return next((line for line in lines() if "ipc call" in line and "shell" in line), None)

        loaded = wait_until(lambda: first("front end loaded"), 60, run.proc, "front end loaded")
        called = wait_until(lambda: first_call(), 60, run.proc, "the front end's first call")
        wait_until(lambda: first("Sessions::SetViewport"), 60, run.proc, "the front end's viewport")
        wait_until(lambda: sum("Sessions::LoadFinished" in l for l in lines()) >= count, 60,
                   run.proc, "%d accounts loaded" % count)
        figures = run.measure(settle, idle)
        figures["first_load"] = log_time(loaded) - run.started
        figures["first_call"] = log_time(called) - run.started
        return figures
    finally:
        run.stop()


def run_bare(exe, address, count, settle, idle, env_extra):
    run = Run([exe, address, str(count)], env_extra)
    run.args.append(os.path.join(run.home, "profiles"))
    try:
        run.start(subprocess.PIPE)
        first_load = None
        for raw in run.proc.stdout:
            line = raw.decode(errors="replace").strip()
            if line.startswith("first-load "):
                first_load = int(line.split()[1]) / 1e6
            elif line == "ready":
                break
        else:
            raise RuntimeError("the bare engine ended (status %s) before its pages loaded"
                               % run.proc.wait())
        figures = run.measure(settle, idle)
        figures["first_load"] = first_load - run.started
        return figures
    finally:
        run.stop()


# ---- The report ----------------------------------------------------------------

def spread(values, scale=1.0):
    values = [v * scale for v in values]
    return min(values), statistics.median(values), max(values)


def report(rows):
    print("%-50s %26s %26s %7s" % ("figure (min / median / max)", "application", "bare engine",
                                   "ratio"))
    for name, app_values, bare_values, unit, scale in rows:
        a = spread(app_values, scale)
        b = spread(bare_values, scale)
        ratio = a[1] / b[1] if b[1] else float("nan")
        fmt = "%.0f / %.0f / %.0f" if unit == "ms" else "%.1f / %.1f / %.1f"
        print("%-50s %26s %26s %7.2f" % (name + " (" + unit + ")", fmt % a, fmt % b, ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/release",
                        help="the build folder holding both programs (default: build/release)")
    parser.add_argument("--rounds", type=int, default=5, help="alternated rounds (default 5)")
    parser.add_argument("--idle", type=float, default=60, help="idle CPU window in s (default 60)")
    parser.add_argument("--settle", type=float, default=3,
                        help="wait after the last page loaded before measuring, in s (default 3)")
    parser.add_argument("--no-compositing", action="store_true",
                        help="run both with WEBKIT_DISABLE_COMPOSITING_MODE=1")
    args = parser.parse_args()

    app = os.path.abspath(os.path.join(args.build, "app/host/vardeko"))
    bare = os.path.abspath(os.path.join(args.build, "bench/vardeko_bare_engine"))
    for exe in (app, bare):
        if not os.access(exe, os.X_OK):
            sys.exit("missing %s: build the targets vardeko and vardeko_bare_engine" % exe)

    if "VARDEKO_BENCH_DISPLAY" not in os.environ:
        # Both programs on one display and one session bus of their own.
        env = dict(os.environ, VARDEKO_BENCH_DISPLAY="1")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(key, None)
        sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1400x900x24",
                                  "dbus-run-session", "--", sys.executable,
                                  os.path.abspath(__file__)] + sys.argv[1:], env=env))

    env_extra = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"} if args.no_compositing else {}
    address = serve_pages()
    results = {(kind, n): [] for kind in ("app", "bare") for n in ACCOUNT_COUNTS}
    for round_no in range(args.rounds):
        for n in ACCOUNT_COUNTS:
            idle = args.idle if n == IDLE_ACCOUNTS else 0
            # Who goes first alternates, so neither always meets a warmer machine.
            order = (("app", run_app, app), ("bare", run_bare, bare))
            if (round_no + n) % 2:
                order = order[::-1]
            for kind, runner, exe in order:
                figures = runner(exe, address, n, args.settle, idle, env_extra)
                results[(kind, n)].append(figures)
                print("round %d, %s, %d accounts: %s" % (
                    round_no + 1, kind, n,
                    ", ".join("%s %.3f" % item for item in sorted(figures.items()))),
                    file=sys.stderr, flush=True)

    def column(kind, n, key):
        return [f[key] for f in results[(kind, n)]]

    def per_account(kind, key):
        return [f[key] / IDLE_ACCOUNTS for f in results[(kind, IDLE_ACCOUNTS)]]

    bare_first = column("bare", 0, "first_load")
    rows = [
        ("start-up: exec -> front end loaded", column("app", 0, "first_load"), bare_first, "ms", 1e3),
        ("start-up: exec -> first call to the host", column("app", 0, "first_call"), bare_first,
         "ms", 1e3),
    ]
    for n in ACCOUNT_COUNTS:
        rows.append(("PSS of the tree, %d awake accounts" % n, column("app", n, "pss"),
                     column("bare", n, "pss"), "MiB", 1))
    rows.append(("PSS per awake account (its own processes)", per_account("app", "accounts_pss"),
                 per_account("bare", "accounts_pss"), "MiB", 1))
    rows.append(("private memory, 0 awake accounts", column("app", 0, "private"),
                 column("bare", 0, "private"), "MiB", 1))
    rows.append(("private memory per awake account", per_account("app", "accounts_private"),
                 per_account("bare", "accounts_private"), "MiB", 1))
    rows.append(("idle CPU, %d accounts, %.0f s" % (IDLE_ACCOUNTS, args.idle),
                 column("app", IDLE_ACCOUNTS, "idle_cpu"), column("bare", IDLE_ACCOUNTS, "idle_cpu"),
                 "s", 1))
    version = subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True,
                             text=True).stdout.strip() or "?"
    print("application vs bare engine: %d alternated rounds, WebKitGTK %s, compositing %s, "
          "start-up with 0 accounts; bare engine = 1 page + 1 hidden page per account"
          % (args.rounds, version, "off" if args.no_compositing else "on"))
    report(rows)


if __name__ == "__main__":
    main()
