#!/usr/bin/env bash
# Runs a command inside a desktop session of its own, for every test that needs
# a display: a temporary home and XDG folders, an X display (Xvfb), a private
# session bus and an unlocked keyring on it. Exits 77 (skipped) only when one
# of the tools is not installed; otherwise with the command's own status.
#   run.sh [--no-keyring] [--desktop] [--screen WxH] [--timeout S] [--] command [args…]
#     --no-keyring  start no keyring (the test brings its own secret service)
#     --desktop     also what a user's desktop offers: a notification server and
#                   a tray (status notifier watcher), both recording what they
#                   are sent, and the accessibility bus
# The command finds the session's folder in VARDEKO_SESSION_DIR; the
# notification server writes one JSON line per notification to
# $VARDEKO_SESSION_DIR/notifications.jsonl and answers the control calls
# described in notification_server.py. A test that needs one more display of
# its own sources $VARDEKO_SESSION_HERE/display.sh for it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
keyring=1
desktop=0
screen=1400x900
limit=240
while [ $# -gt 0 ]; do
  case "$1" in
    --no-keyring) keyring=0; shift ;;
    --desktop) desktop=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
tools=(Xvfb dbus-run-session)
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
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-session-XXXXXX")
xserver=
cleanup() {
  stop_display
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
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

# Not exec: the trap above must still stop the X server and remove the
# temporary folders.
status=0
timeout "$limit" dbus-run-session -- "$here/inside.sh" "$@" || status=$?
exit "$status"
