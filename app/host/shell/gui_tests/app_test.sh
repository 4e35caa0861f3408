#!/usr/bin/env bash
# The whole application in a session of its own (see tests/session/run.sh): it starts
# over a state file that cannot be read (set aside, defaults used), shows the
# front end from its embedded assets, which reads its snapshot and sends its
# commands, hands a second launch over to the running instance, and writes
# its state when SIGTERM ends it. Then a start at login with startHidden keeps
# the window hidden until a second launch reveals it.
#   app_test.sh <vardeko> <screenshot.png>
set -euo pipefail
exe=$1
shot=$2
data="$XDG_DATA_HOME/vn.vardeko.app"
out="$XDG_RUNTIME_DIR/first.log"
pid=

# fail, wait_for
. "$(dirname "$0")/app_helpers.sh"

# Whether a window of the application titled "Vardeko" is on screen (GDK's
# hidden leader window carries the same name).
mapped() {
  local id
  for id in $(xwininfo -root -tree | awk '/"Vardeko": \("vardeko" "Vardeko"\)/ {print $1}'); do
    xwininfo -id "$id" | grep -q "IsViewable" && return 0
  done
  return 1
}

mkdir -p "$data" "$(dirname "$shot")"
printf '{"version": 1, "accounts": ' >"$data/state.json"

started=$(date +%s%N)
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
echo "front end loaded $(( ($(date +%s%N) - started) / 1000000 )) ms after exec"

grep -qF "state unreadable, quarantining" "$out" || fail "the unreadable state was not reported"
compgen -G "$data/state.broken-*.json" >/dev/null || fail "the unreadable state file was not set aside"
grep -q "vardeko://localhost" "$out" || fail "the front end did not come from the application's scheme"
# Once it has its snapshot the front end reports its viewport.
wait_for 'handle command="Sessions::SetViewport"' 20

# Let the front end draw its first frame, then look at the window.
sleep 2
mapped || fail "no window titled Vardeko on screen"
import -window root "$shot" || fail "no screenshot"
echo "screenshot: $shot"

# A second launch hands over to the running instance and ends at once.
second="$XDG_RUNTIME_DIR/second.log"
timeout 30 "$exe" --autostart >"$second" 2>&1 || fail "the second launch failed: $(cat "$second")"
wait_for "second launch" 10
kill -0 "$pid" 2>/dev/null || fail "the first instance ended with the second launch"

# SIGTERM takes the exit path of the quit item: the state is written.
rm -f "$data/state.json"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q '"version": 1' "$data/state.json" 2>/dev/null || fail "no state written at exit"

# A start at login with startHidden: the window stays hidden until asked for.
printf '{"version": 1, "settings": {"startHidden": true}}' >"$data/state.json"
out="$XDG_RUNTIME_DIR/hidden.log"
"$exe" --autostart >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
grep -qF "state unreadable" "$out" && fail "the state with startHidden was not read"
sleep 1
if mapped; then fail "the window is shown at a start at login with startHidden"; fi
timeout 30 "$exe" >"$second" 2>&1 || fail "the second launch failed: $(cat "$second")"
wait_for "second launch" 10
waited=0
until mapped; do
  [ "$waited" -lt 50 ] || fail "a second launch did not reveal the hidden window"
  sleep 0.1
  waited=$((waited + 1))
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "ok"
