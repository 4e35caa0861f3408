#!/usr/bin/env bash
# Runs a command inside a desktop session of its own, for every test that needs
# a display: a temporary home and XDG folders, an X display (Xvfb), a private
# session bus and an unlocked keyring on it. Exits 77 (skipped) only when one
# of the tools is not installed; 124 when the command ran out of time (as
# `timeout` does), 143 or 130 when run.sh was stopped by SIGTERM or SIGINT,
# 2 for options it cannot take; otherwise with the command's own status. No
# process of the session is left when run.sh returns, however it ends.
# The command starts with SIGINT and SIGQUIT as run.sh got them, so that a
# test can stop a process with SIGINT; its standard input is run.sh's.
#   run.sh [--no-keyring] [--desktop] [--screen WxH] [--timeout S] [--kill-after S] [--] command [args…]
#     --no-keyring  start no keyring (the test brings its own secret service)
#     --desktop     also what a user's desktop offers: a notification server and
#                   a tray (status notifier watcher), both recording what they
#                   are sent, and the accessibility bus
#     --timeout     the command's time in seconds, more than 0, 240 unless given
#     --kill-after  how long the session's processes have after SIGTERM before
#                   SIGKILL, in whole seconds, 5 unless given
# The command finds the session's folder in VARDEKO_SESSION_DIR; the
# notification server writes one JSON line per notification to
# $VARDEKO_SESSION_DIR/notifications.jsonl and answers the control calls
# described in notification_server.py. A test that needs one more display of
# its own sources $VARDEKO_SESSION_HERE/display.sh for it.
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
if ! [[ $grace =~ ^[0-9]+$ ]]; then
  echo "session: --kill-after takes whole seconds, not '$grace'" >&2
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

# start_display, stop_display
. "$here/display.sh"

# The command runs in a session of its own (setsid), whose id is the process
# id of its first process: everything it starts stays in that session, also
# what leaves its process group or ignores SIGTERM, and so can be found and
# ended. (A process that starts yet another session, a daemon, is its own;
# the keyring's ends with the session bus.)
session=
# Sets `pids` to the live processes of session $1, and to $1 itself, run.sh's
# child, while it has not yet made the session (just started).
session_processes() {
  local stat line fields pid
  pids=()
  for stat in /proc/[0-9]*/stat; do
    { IFS= read -r line <"$stat"; } 2>/dev/null || continue
    pid=${stat#/proc/}
    pid=${pid%/stat}
    # After the command's name in parentheses: state ppid pgrp session …
    # shellcheck disable=SC2206 # numbers and a letter, split on purpose
    fields=(${line##*) })
    [ "${fields[0]}" != Z ] || continue
    if [ "${fields[3]}" = "$1" ] || { [ "$pid" = "$1" ] && [ "${fields[1]}" = $$ ]; }; then
      pids+=("$pid")
    fi
  done
}
# Ends every process of the session: SIGTERM, then SIGKILL to those still
# there after the grace time; returns once none is left.
end_session() {
  local id=$session pids tries
  # A signal between the start and `session=$!`: $! is the session's already.
  if [ -z "$id" ] && [ -n "${before_session+set}" ] && [ "${!:-}" != "$before_session" ]; then
    id=$!
  fi
  session=
  [ -n "$id" ] || return 0
  session_processes "$id"
  if [ "${#pids[@]}" -gt 0 ]; then
    kill -TERM "${pids[@]}" 2>/dev/null || true
    kill -CONT "${pids[@]}" 2>/dev/null || true  # a stopped process acts on SIGTERM only then
    for ((tries = 0; tries < grace * 10; tries++)); do
      session_processes "$id"
      [ "${#pids[@]}" -gt 0 ] || break
      sleep 0.1
    done
    for ((tries = 0; tries < 100 && ${#pids[@]} > 0; tries++)); do
      kill -KILL "${pids[@]}" 2>/dev/null || true
      sleep 0.05
      session_processes "$id"
    done
    [ "${#pids[@]}" -eq 0 ] || echo "session: processes ${pids[*]} could not be ended" >&2
  fi
  wait "$id" 2>/dev/null || true  # the session's first process, run.sh's child
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-session-XXXXXX")
xserver=
timer=
cleanup() {
  trap '' INT TERM  # a second signal does not cut the cleanup short
  end_session
  if [ -n "$timer" ]; then
    kill "$timer" 2>/dev/null || true
    wait "$timer" 2>/dev/null || true
  fi
  stop_display
  rm -rf "$tmp"
}
trap cleanup EXIT
# A signal does not wait for the command: the exit runs the cleanup above.
trap 'exit 130' INT
trap 'exit 143' TERM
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

if ! start_display "${screen}x24" "$tmp/xvfb.log"; then
  echo "session: the X server did not start" >&2
  cat "$tmp/xvfb.log" >&2 || true
  exit 1
fi
export DISPLAY=$xdisplay

# Not exec: the trap above must still end the session, stop the X server and
# remove the temporary folders. In the background, so that a signal to run.sh
# is acted on at once rather than once the command has ended; its standard
# input stays run.sh's. A shell without job control starts what it runs in the
# background with SIGINT and SIGQUIT ignored: the command gets them as run.sh
# got them (read at the top, before any trap of run.sh's).
status=0
before_session=${!:-}
env "${dispositions[@]}" setsid -w dbus-run-session -- "$here/inside.sh" "$@" <&0 &
session=$!
# The time limit is kept here rather than by `timeout`, which would signal
# only its own process group: at the limit the whole session gets SIGTERM,
# and SIGKILL after the grace time. The timer reads a pipe that nobody writes
# to (opened for reading and writing, it never waits for the other end), so
# that no `pkill sleep` of a test can end it.
mkfifo "$tmp/limit"
(read -r -t "$limit" _ <>"$tmp/limit" || true) &
timer=$!
ended=
wait -n -p ended "$session" "$timer" || status=$?
if [ "$ended" != "$session" ]; then
  echo "session: the command did not end within $limit seconds" >&2
  status=124
fi
exit "$status"
