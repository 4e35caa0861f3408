#!/bin/sh
# Runs a test program inside its own session: a temporary home and XDG
# folders, an X display (Xvfb), a session bus, and an unlocked keyring on it.
# Exits 77 (skipped) only when one of the tools is not installed.
# With --no-keyring first, no keyring is started (the test brings its own).
set -eu
keyring=1
if [ "${1:-}" = "--no-keyring" ]; then
  keyring=0
  shift
fi
for tool in xvfb-run dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-session-XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run"
export XDG_DATA_HOME="$tmp/data"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_STATE_HOME="$tmp/state"
export XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS DISPLAY

# Without --unlock the keyring would wait for a password prompt on the first
# store; the password is the new login keyring's own.
# Not exec: the trap above must still remove the temporary folders.
export VARDEKO_TEST_KEYRING="$keyring"
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- sh -c '
  if [ "$VARDEKO_TEST_KEYRING" = 1 ]; then
    printf %s vardeko-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  fi
  exec "$@"' sh "$@"
