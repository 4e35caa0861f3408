#!/usr/bin/env bash
# A page's print() in a session of its own (see tests/session/run.sh). Two
# accounts whose pages call print() at load and then every half second: the
# hidden one never gets a dialog (its requests are refused and logged once),
# the shown one gets one dialog, which does not come back once closed until
# the user clicks in the page again. With the dialog open, Ctrl+Q, SIGTERM and
# the loss of the display each end the program within the stop path's 3
# seconds, with its state written.
#   print_test.sh <vardeko>
set -euo pipefail
exe=$1
data="$XDG_DATA_HOME/vn.vardeko.app"
out=
pid=
page=
xserver=

# fail, wait_for, serve_page
. "$(dirname "$0")/app_helpers.sh"
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$page" ] && kill "$page" 2>/dev/null
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null
  true
}
trap cleanup EXIT

millis() { echo $(($(date +%s%N) / 1000000)); }
# The print dialogs on screen.
dialogs() { { xdotool search --onlyvisible --name '^Print$' 2>/dev/null || true; } | wc -l; }
wait_dialog() {
  local waited=0
  until [ "$(dialogs)" -ge 1 ]; do
    [ "$waited" -lt 300 ] || fail "no print dialog within 30 s"
    sleep 0.1
    waited=$((waited + 1))
  done
}
wait_no_dialog() {
  local waited=0
  until [ "$(dialogs)" -eq 0 ]; do
    [ "$waited" -lt 20 ] || fail "the print dialog did not close"
    sleep 0.1
    waited=$((waited + 1))
  done
}
# Over `seconds`, the number of print dialogs stays `count`.
dialogs_stay() {
  local count=$1 seconds=$2 n
  for _ in $(seq $((seconds * 5))); do
    n=$(dialogs)
    [ "$n" -eq "$count" ] || fail "$n print dialogs on screen, $count expected"
    sleep 0.2
  done
}
# Starts the application over the two accounts, the second one shown.
start() {
  out="$XDG_RUNTIME_DIR/$1.log"
  printf '%s' "$state" >"$data/state.json"
  "$exe" >"$out" 2>&1 &
  pid=$!
  wait_for "front end loaded" 40
}
# The application ends within 3 s of `asked` (ms), with status 0 and its state.
ended_in_time() {
  local asked=$1 what=$2 status=0
  wait "$pid" || status=$?
  local took=$(($(millis) - asked))
  pid=
  echo "$what: ended $took ms after it was asked"
  [ "$status" -eq 0 ] || fail "exit status $status after $what"
  [ "$took" -le 3500 ] || fail "$what took $took ms"
  grep -q '"version": 1' "$data/state.json" 2>/dev/null || fail "no state written after $what"
}

mkdir -p "$data"
serve_page '(name) => "<!doctype html><title>" + name + "</title><body>trang " + name +
    "<script>print(); setInterval(() => print(), 500);</script>"'
account() {
  echo "{\"id\":\"$1\",\"recipe\":\"custom\",\"name\":\"$1\",\"url\":\"http://127.0.0.1:$port/$1\",
    \"profile\":\"$2\",\"createdAt\":1000}"
}
state="{\"version\": 1, \"accounts\": {\"accounts\": [
  $(account a1 6f1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9), $(account b1 7a1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9)],
  \"purgeQueue\": []}, \"sessions\": {\"lastActive\": \"b1\"}}"

# 1. One dialog, from the shown account; the hidden one's requests are refused
# and logged once for the whole burst.
start print
wait_dialog
dialogs_stay 1 3
[ "$(grep -cF "print refused webview=acct-a1_" "$out")" -eq 1 ] ||
  fail "the hidden account's refusals were not logged exactly once"
grep -F "print refused webview=acct-a1_" "$out" | grep -qF "reason=hidden" ||
  fail "the hidden account's refusal does not say why"
grep -F "print refused webview=acct-b1_" "$out" && fail "the shown account was refused while it had no dialog"

# 2. Closed, the dialog does not come back while the page goes on asking.
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Print$' | head -n 1)"
xdotool key Escape
wait_no_dialog
dialogs_stay 0 3
[ "$(grep -cE "print refused webview=acct-b1_[0-9]+ reason=no user action" "$out")" -eq 1 ] ||
  fail "the shown account's repeated requests were not logged exactly once"

# 3. A click in the page is the user's: its next request opens the dialog again.
xdotool mousemove 600 400 click 1
wait_dialog
dialogs_stay 1 1

# 4. Ctrl+Q in the dialog.
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Print$' | head -n 1)"
rm -f "$data/state.json"
asked=$(millis)
xdotool key ctrl+q
ended_in_time "$asked" "Ctrl+Q"

# 5. SIGTERM with the dialog open.
start term
wait_dialog
rm -f "$data/state.json"
asked=$(millis)
kill -TERM "$pid"
ended_in_time "$asked" "SIGTERM"

# 6. The display goes away with the dialog open.
# start_display
. "$VARDEKO_SESSION_HERE/display.sh"
start_display 1024x768x24 || fail "no second display"
DISPLAY=$xdisplay start display
for _ in $(seq 300); do
  [ "$(DISPLAY=$xdisplay dialogs)" -ge 1 ] && break
  sleep 0.1
done
[ "$(DISPLAY=$xdisplay dialogs)" -ge 1 ] || fail "no print dialog on the second display"
rm -f "$data/state.json"
asked=$(millis)
kill "$xserver"
xserver=
ended_in_time "$asked" "the display's loss"
grep -qF "display lost, stopping" "$out" || fail "the lost display was not noticed"
echo "ok"
