#!/usr/bin/env bash
# Quitting with text copied in the application while a clipboard manager runs
# (see tests/session/run.sh): GTK hands the clipboard over at exit and waits up
# to 10 s for the manager. This manager never finishes the hand-over; SIGTERM
# still ends the program within the stop path's 3 seconds, with its state
# written.
#   clipboard_test.sh <vardeko> <stuck_clipboard_manager>
set -euo pipefail
exe=$1
manager=$2
data="$XDG_DATA_HOME/vn.vardeko.app"
out="$XDG_RUNTIME_DIR/clipboard.log"
pid=
page=
keeper=

# fail, wait_for, serve_page
. "$(dirname "$0")/app_helpers.sh"
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$page" ] && kill "$page" 2>/dev/null
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  true
}
trap cleanup EXIT
millis() { echo $(($(date +%s%N) / 1000000)); }

mkdir -p "$data"
serve_page '"<!doctype html><title>Nhà</title><body style=\"font-size:40px\">" +
    "<p>xin chào, đây là một đoạn chữ để chép</p>"'

"$manager" >"$XDG_RUNTIME_DIR/manager.log" 2>&1 &
keeper=$!
for _ in $(seq 50); do grep -q ready "$XDG_RUNTIME_DIR/manager.log" && break; sleep 0.1; done
grep -q ready "$XDG_RUNTIME_DIR/manager.log" || fail "the clipboard manager did not start"

account="{\"id\":\"a1\",\"recipe\":\"custom\",\"name\":\"Nhà\",\"url\":\"http://127.0.0.1:$port/\",
  \"profile\":\"6f1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9\",\"createdAt\":1000}"
printf '%s' "{\"version\": 1, \"accounts\": {\"accounts\": [$account], \"purgeQueue\": []},
  \"sessions\": {\"lastActive\": \"a1\"}}" >"$data/state.json"
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
wait_for 'handle command="Sessions::LoadFinished"' 40
sleep 1
# Select the page's text and copy it, as a user would.
xdotool mousemove 600 300 click 1
sleep 0.3
xdotool key ctrl+a
sleep 0.3
xdotool key ctrl+c
sleep 0.5

rm -f "$data/state.json"
asked=$(millis)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
took=$(($(millis) - asked))
pid=
echo "SIGTERM: ended $took ms after the signal"
grep -q "save asked" "$XDG_RUNTIME_DIR/manager.log" ||
  fail "the application did not hand its clipboard over: nothing was tested"
[ "$status" -eq 0 ] || fail "exit status $status"
# The stop ends the process 3 s after it was asked; the margin is for a loaded
# machine, where the signal waits for the main loop. Without the bound GTK waits
# 10 s for the manager.
[ "$took" -le 4500 ] || fail "the exit took $took ms"
grep -q '"version": 1' "$data/state.json" 2>/dev/null || fail "no state written"
echo "ok"
