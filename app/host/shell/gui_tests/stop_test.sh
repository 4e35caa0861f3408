#!/usr/bin/env bash
# The stop path in a session of its own (see tests/session/run.sh, started
# without a keyring so that the silent one takes its name). With a keyring and a
# notification server that take every call and never answer: the account
# opened at start needs its proxy password, and the window still shows the
# front end and answers it while the keychain waits; an account whose page
# posts notifications goes on being served while the server keeps them; and
# in both, SIGTERM ends the program within the stop path's 3 seconds with its
# state written. Then SIGHUP, and the loss of the X display, also write the
# state before the program ends.
#   stop_test.sh <vardeko> <silent_services> <screenshot.png>
set -euo pipefail
exe=$1
silent=$2
shot=$3
data="$XDG_DATA_HOME/vn.vardeko.app"
out=
pid=
services=
xserver=

# fail, wait_for, serve_page
. "$(dirname "$0")/app_helpers.sh"
page=
cleanup() {
  [ -n "$page" ] && kill "$page" 2>/dev/null
  [ -n "$services" ] && kill "$services" 2>/dev/null
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null
  true
}
trap cleanup EXIT

line_of() { grep -nF -- "$1" "$out" | head -n 1 | cut -d: -f1; }
millis() { echo $(($(date +%s%N) / 1000000)); }

# Ends the application with a signal: exit status 0 and a state file written.
stop_with() {
  local signal=$1 limit_ms=$2 asked status=0
  rm -f "$data/state.json"
  asked=$(millis)
  kill "-$signal" "$pid"
  wait "$pid" || status=$?
  local took=$(($(millis) - asked))
  pid=
  echo "$signal: ended $took ms after the signal"
  [ "$status" -eq 0 ] || fail "exit status $status after $signal"
  [ "$took" -le "$limit_ms" ] || fail "$signal took $took ms"
  grep -q '"version": 1' "$data/state.json" 2>/dev/null || fail "no state written after $signal"
}

mkdir -p "$data" "$(dirname "$shot")"
account='{"id":"a1","recipe":"custom","name":"Nhà","url":"http://127.0.0.1:9/",
  "profile":"6f1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9","createdAt":1000,
  "proxy":{"kind":"http","host":"127.0.0.1","port":9,"username":"lan","hasPassword":true}}'
state="{\"version\": 1, \"accounts\": {\"accounts\": [$account], \"purgeQueue\": []},
  \"sessions\": {\"lastActive\": \"a1\"}}"

# 1. A keyring and a notification server that never answer.
"$silent" >"$XDG_RUNTIME_DIR/silent.log" 2>&1 &
services=$!
for _ in $(seq 50); do grep -q ready "$XDG_RUNTIME_DIR/silent.log" && break; sleep 0.1; done
grep -q ready "$XDG_RUNTIME_DIR/silent.log" || fail "the silent services did not start"

printf '%s' "$state" >"$data/state.json"
out="$XDG_RUNTIME_DIR/silent-keyring.log"
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
wait_for 'handle command="Sessions::SetViewport"' 20
# The front end came while the keychain was still being asked.
if grep -qF "keychain did not answer" "$out"; then
  [ "$(line_of "front end loaded")" -lt "$(line_of "keychain did not answer")" ] ||
    fail "the window waited for the keychain"
fi
sleep 1
import -window root "$shot" || fail "no screenshot"
echo "screenshot: $shot"
grep -qF "keychain did not answer" "$out" && fail "the keychain answered too early for this test"
stop_with TERM 3500

# 2. A page that posts two notifications, a second apart, to the server that
# never answers: its messages and the page's later reports are still handled.
serve_page '"<!doctype html><title>Nhà</title><script>" +
    "new Notification(\"Lan\", {body: \"xin chào\"});" +
    "setTimeout(() => new Notification(\"Lan\", {body: \"tạm biệt\"}), 1000);</script>"'
notifying="{\"id\":\"b1\",\"recipe\":\"custom\",\"name\":\"Nhà\",\"url\":\"http://127.0.0.1:$port/\",
  \"profile\":\"7a1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9\",\"createdAt\":1000}"
printf '%s' "{\"version\": 1, \"accounts\": {\"accounts\": [$notifying], \"purgeQueue\": []},
  \"sessions\": {\"lastActive\": \"b1\"}}" >"$data/state.json"
out="$XDG_RUNTIME_DIR/silent-notifications.log"
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
wait_for 'handle command="Bridge::Page"' 40
waited=0
# The load's heartbeat and the two notifications: the second comes only after
# the first has gone to the server.
until [ "$(grep -cF 'handle command="Bridge::Page"' "$out")" -ge 3 ]; do
  [ "$waited" -lt 100 ] || fail "the page's second message waited for the notification server"
  sleep 0.1
  waited=$((waited + 1))
done
grep -qF "notification failed" "$out" && fail "the notification server answered too early for this test"
stop_with TERM 3500

# 3. The hang-up signal.
out="$XDG_RUNTIME_DIR/hangup.log"
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
stop_with HUP 3500

# 4. The display goes away: a display of its own, then its server is killed.
# start_display
. "$VARDEKO_SESSION_HERE/display.sh"
start_display 1024x768x24 || fail "no second display"
out="$XDG_RUNTIME_DIR/display.log"
DISPLAY=$xdisplay "$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
rm -f "$data/state.json"
kill "$xserver"
xserver=
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after the display was lost"
grep -qF "display lost, stopping" "$out" || fail "the lost display was not noticed"
grep -q '"version": 1' "$data/state.json" 2>/dev/null || fail "no state written after the display was lost"
echo "ok"
