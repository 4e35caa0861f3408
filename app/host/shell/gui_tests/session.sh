#!/usr/bin/env bash
# Runs a command inside a session of its own: a temporary home and XDG
# folders, an X display (Xvfb) and a session bus. Exits 77 (skipped) only when
# one of the tools is not installed.
#   session.sh <command> [args…]
set -euo pipefail
for tool in xvfb-run dbus-run-session; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-gui-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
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
export NO_COLOR=1
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
# GTK, GLib, WebKit and fontconfig keep memory until the process ends; our
# own allocations are not suppressed.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"

timeout 55 xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- "$@" && status=0 || status=$?
exit "$status"
