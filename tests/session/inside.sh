#!/usr/bin/env bash
# The inner half of run.sh, on the session's display and bus: starts the
# keyring and the desktop's stand-ins, waits until they own their names, runs
# the command, then stops what it started.
set -euo pipefail
started=()
stop() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop EXIT

# Without --unlock the keyring would wait for a password prompt on the first
# store; the password is the new login keyring's own.
if [ "$VARDEKO_SESSION_KEYRING" = 1 ]; then
  printf %s vardeko-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
fi

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
wait_owned() {
  local tries=0
  until owned "$1"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "session: $1 did not appear on the bus" >&2
      exit 1
    fi
    sleep 0.1
  done
}

if [ "$VARDEKO_SESSION_DESKTOP" = 1 ]; then
  here=$VARDEKO_SESSION_HERE
  /usr/bin/python3 "$here/notification_server.py" "$VARDEKO_SESSION_DIR/notifications.jsonl" \
    2>>"$VARDEKO_SESSION_DIR/services.log" &
  started+=($!)
  /usr/bin/python3 "$here/tray_watcher.py" "$VARDEKO_SESSION_DIR/tray.jsonl" \
    2>>"$VARDEKO_SESSION_DIR/services.log" &
  started+=($!)
  wait_owned org.freedesktop.Notifications
  wait_owned org.kde.StatusNotifierWatcher
fi

status=0
"$@" || status=$?
exit "$status"
