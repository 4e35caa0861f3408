#!/usr/bin/env bash
# Runs a command inside a desktop session of its own, for every test that needs
# a display: a temporary home and XDG folders, an X display (Xvfb), a private
# session bus and an unlocked keyring on it. Exits 77 (skipped) only when one
# of the tools is not installed; 124 when the command ran out of time (as
# `timeout` does), 143 or 130 when run.sh was stopped by SIGTERM or SIGINT,
# 2 for options it cannot take; otherwise with the command's own status. No
# process of the session is left when run.sh returns, however it ends.
# Killed (SIGKILL, to run.sh or to its process group, which no trap sees, or
# ctest's at a test's TIMEOUT, to run.sh and every process below it), run.sh
# ends at once, and its guard (guard.sh), a process out of reach of all
# three, ends the session's processes, the X server and the timer (SIGKILL to
# those still there after the grace time, kept by the clock however many
# processes the machine runs) and removes the session's folder and the socket
# file of a killed X server, the session's or one the command started.
# Not covered: a kill that also reaches the guard (every process of the user,
# of a container or of a cgroup, which reaches the session's too); run.sh
# killed in the instant between starting the X server, the session or the
# timer and noting it to the guard on the next line, which leaves that one;
# an X server killed while it starts up, which leaves its socket file: the
# server makes the file first and gives its display's number only once it is
# ready (a tenth of a second or so later here, longer on a loaded machine),
# and the guard, told no number, removes no file (nor that of a display the
# command starts, killed as early); a daemon that makes yet another session
# of its own (see below).
# The command starts with SIGINT and SIGQUIT as run.sh got them, so that a
# test can stop a process with SIGINT; its standard input is run.sh's.
#   run.sh [--no-keyring] [--desktop] [--screen WxH] [--timeout S] [--kill-after S] [--] command [args…]
#     --no-keyring  start no keyring (the test brings its own secret service)
#     --desktop     also what a user's desktop offers: a notification server and
#                   a tray (status notifier watcher), both recording what they
#                   are sent, and the accessibility bus
#     --timeout     the command's time in seconds, more than 0, 240 unless given
#     --kill-after  how long the session's processes have after SIGTERM before
#                   SIGKILL, in whole seconds up to 60, 5 unless given
# The command finds the session's folder in VARDEKO_SESSION_DIR; the
# notification server writes one JSON line per notification to
# $VARDEKO_SESSION_DIR/notifications.jsonl and answers the control calls
# described in notification_server.py. A test that needs one more display of
# its own sources $VARDEKO_SESSION_HERE/display.sh for it: its server is one
# of the session's processes, and its socket file goes as the session's does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# SIGINT and SIGQUIT as run.sh got them, for the command. Before run.sh sets
# traps of its own, `trap -p` shows only what it got ignored. (Its
# /proc/$$/status would not do: bash ignores SIGQUIT itself.)
dispositions=()
for signal in INT QUIT; do
  if [ "$(trap -p "$signal")" = "trap -- '' SIG$signal" ]; then
    dispositions+=("--ignore-signal=$signal")
  else
    dispositions+=("--default-signal=$signal")
  fi
done
keyring=1
desktop=0
screen=1400x900
limit=240
grace=5
while [ $# -gt 0 ]; do
  case "$1" in
    --no-keyring) keyring=0; shift ;;
    --desktop) desktop=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --kill-after) grace=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
# In decimal (bash's arithmetic would take 010 for 8, and 08 for no number),
# and bounded: the guard waits that long, twice.
if [[ $grace =~ ^0*([0-9]{1,2})$ ]] && [ $((10#${BASH_REMATCH[1]})) -le 60 ]; then
  grace=$((10#${BASH_REMATCH[1]}))
else
  echo "session: --kill-after takes whole seconds up to 60, not '$grace'" >&2
  exit 2
fi
# `read -t` would take a text or a negative time as failing at once, and 0 as
# a poll: the command as out of time.
if ! [[ $limit =~ ^[0-9]+(\.[0-9]+)?$ && $limit =~ [1-9] ]]; then
  echo "session: --timeout takes seconds, more than 0, not '$limit'" >&2
  exit 2
fi
tools=(Xvfb dbus-run-session setsid)
[ "$keyring" = 1 ] && tools+=(gnome-keyring-daemon)
[ "$desktop" = 1 ] && tools+=(/usr/bin/python3)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done
if [ "$desktop" = 1 ] && ! /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null; then
  echo "skipped: python3-gi is not installed (scripts/setup installs it)"
  exit 77
fi

# start_display
. "$here/display.sh"

# The command runs in a session of its own (setsid), whose id is the process
# id of its first process: everything it starts stays in that session, also
# what leaves its process group or ignores SIGTERM, and so can be found and
# ended. (A process that starts yet another session, a daemon, is its own;
# the keyring's ends with the session bus.) The guard ends it, the X server
# and the timer: each is noted to the guard as soon as it has started. The
# guard makes the session's folder and gives its name first: no folder is
# made that it does not remove.
guard_pid=
guard_fd=
tmp=
session=
xserver=
xdisplay=
timer=
# Notes a process to the guard: `session ID`, `process PID` or `display N`.
note() {
  printf '%s %s\n' "$1" "$2" >&"$guard_fd"
}
# Told by start_display as soon as the server has started, not once it is
# ready.
note_xserver() {
  note process "$1"
}
# shellcheck disable=SC2034 # read by start_display
on_xserver=note_xserver
cleanup() {
  trap '' INT TERM PIPE  # a second signal does not cut the cleanup short
  [ -n "$guard_fd" ] || return 0
  # A signal can come between a start and its note: what run.sh knows of is
  # noted once more (the guard keeps the first note of a process). Between a
  # start in the background and the line that keeps its $!, $! is that
  # process's already: the session's, or else the X server's or the timer's,
  # noted as a process (after the session's own note, as a process it is
  # nothing more). The guard's coprocess is no process to end.
  local last=${!:-}
  if [ -z "$session" ] && [ -n "${before_session+set}" ] && [ "$last" != "$before_session" ]; then
    session=$last
  fi
  [ -z "$session" ] || note session "$session" 2>/dev/null || true
  [ -z "$xserver" ] || note process "$xserver" 2>/dev/null || true
  [ -z "$xdisplay" ] || note display "${xdisplay#:}" 2>/dev/null || true
  [ -z "$timer" ] || note process "$timer" 2>/dev/null || true
  [ -z "$last" ] || [ "$last" = "$guard_pid" ] || note process "$last" 2>/dev/null || true
  local fd=$guard_fd status=0
  exec {fd}>&-
  wait "$guard_pid" 2>/dev/null || status=$?
  # 1: the guard has said what went wrong.
  [ "$status" -le 1 ] || echo "session: the guard did not finish ending the session ($status)" >&2
}
trap cleanup EXIT
# A signal does not wait for the command: the exit runs the cleanup above.
trap 'exit 130' INT
trap 'exit 143' TERM
# The guard is no child of run.sh: setsid -f starts it in a process of its
# own, which the kernel hands to another parent as setsid returns, and ctest
# finds it below no process of run.sh's. The coprocess ignores the signals
# the guard ignores and stays until the guard has written its status, to end
# with it: run.sh's end of the pipe lasts as long as the coprocess (bash
# closes it once the coprocess has ended), and run.sh waits for the guard by
# waiting for the coprocess. 2: the guard ended without its status.
coproc guard {
  trap '' INT TERM HUP
  exec 4>&1
  guard_status=$(setsid -f "$here/guard.sh" "$grace" 3>&1 >&4 4>&-)
  [[ $guard_status =~ ^[01]$ ]] || guard_status=2
  exit "$guard_status"
}
guard_pid=$!
# Not $guard_PID nor ${guard[@]}: bash unsets them once the guard has ended.
guard_fd=${guard[1]-}
guard_in=${guard[0]-}
[ -z "$guard_in" ] || IFS= read -r -d '' tmp <&"$guard_in" || true
if [ -z "$tmp" ] || [ -z "$guard_fd" ]; then
  echo "session: the guard did not start" >&2
  exit 1
fi
export VARDEKO_SESSION_DIR="$tmp"
export HOME="$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run"
export XDG_DATA_HOME="$tmp/data"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_STATE_HOME="$tmp/state"
export XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export GSETTINGS_BACKEND=memory
export NO_COLOR=1
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS
if [ "$desktop" = 1 ]; then
  # GTK and WebKit publish their accessibility trees on the session's own
  # accessibility bus, which the session bus starts on first use.
  unset NO_AT_BRIDGE
  export GTK_A11Y=atspi
else
  export NO_AT_BRIDGE=1
fi
export VARDEKO_SESSION_KEYRING="$keyring" VARDEKO_SESSION_DESKTOP="$desktop" VARDEKO_SESSION_HERE="$here"

# Its passing folder in the session's, which the guard removes.
if ! TMPDIR=$tmp start_display "${screen}x24" "$tmp/xvfb.log"; then
  echo "session: the X server did not start" >&2
  cat "$tmp/xvfb.log" >&2 || true
  exit 1
fi
note display "${xdisplay#:}"
export DISPLAY=$xdisplay

# The time limit is kept here rather than by `timeout`, which would signal
# only its own process group: at the limit the whole session gets SIGTERM,
# and SIGKILL after the grace time. The timer reads a pipe that nobody writes
# to (opened for reading and writing, it never waits for the other end), so
# that no `pkill sleep` of a test can end it. Started and noted before the
# command: once the command runs, there is no timer that run.sh, killed, has
# yet to note.
mkfifo "$tmp/limit"
(read -r -t "$limit" _ <>"$tmp/limit" || true) &
timer=$!
note process "$timer"
# Not exec: the trap above must still have the session, the X server and the
# temporary folders ended. In the background, so that a signal to run.sh is
# acted on at once rather than once the command has ended; its standard input
# stays run.sh's. A shell without job control starts what it runs in the
# background with SIGINT and SIGQUIT ignored: the command gets them as run.sh
# got them (read at the top, before any trap of run.sh's).
status=0
before_session=${!:-}
env "${dispositions[@]}" setsid -w dbus-run-session -- "$here/inside.sh" "$@" <&0 &
session=$!
note session "$session"
ended=
wait -n -p ended "$session" "$timer" || status=$?
if [ "$ended" != "$session" ]; then
  echo "session: the command did not end within $limit seconds" >&2
  status=124
fi
exit "$status"
