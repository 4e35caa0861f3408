#!/usr/bin/env bash
# The whole application in a session of its own (see tests/session/run.sh),
# started twice on one data folder with an account whose page loads 1 MiB of
# script that may be kept for an hour: the second start takes the script from
# the account's disk cache, so the site is asked for it once over both starts.
#   page_cache_test.sh <vardeko>
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
data="$XDG_DATA_HOME/vn.vardeko.app"
site_dir="$XDG_RUNTIME_DIR/site"
out=
pid=
site=

# fail, wait_for
. "$here/../../shell/gui_tests/app_helpers.sh"
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$site" ] && kill "$site" 2>/dev/null
  true
}
trap cleanup EXIT

asked() { grep -cxF -- "$1" "$site_dir/requests" || true; }

mkdir -p "$data" "$site_dir"
/usr/bin/python3 "$here/fixture_site.py" "$site_dir" &
site=$!
for _ in $(seq 50); do [ -s "$site_dir/port" ] && break; sleep 0.1; done
[ -s "$site_dir/port" ] || fail "the fixture site did not start"
port=$(cat "$site_dir/port")

account="{\"id\":\"a1\",\"recipe\":\"custom\",\"name\":\"Lan\",\"url\":\"http://127.0.0.1:$port/cached/\",
  \"profile\":\"0b7e4c1a-2d3f-4a5b-8c6d-7e8f9a0b1c2d\",\"createdAt\":1000}"
printf '%s' "{\"version\": 1, \"accounts\": {\"accounts\": [$account], \"purgeQueue\": []},
  \"sessions\": {\"lastActive\": \"a1\"}}" >"$data/state.json"

for run in 1 2; do
  out="$XDG_RUNTIME_DIR/run-$run.log"
  ran_before=$(asked /cached/ran)
  "$exe" >"$out" 2>&1 &
  pid=$!
  wait_for "front end loaded" 40
  waited=0
  until [ "$(asked /cached/ran)" -gt "$ran_before" ]; do
    [ "$waited" -lt 300 ] || fail "start $run: the account's page did not run its script"
    sleep 0.1
    waited=$((waited + 1))
  done
  # The network process writes the cache entry on its own time.
  sleep 2
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "start $run: exit status $status"
done

fetched=$(asked /cached/app.js)
echo "the script was fetched $fetched time(s) over two starts"
[ "$fetched" -eq 1 ] || fail "the script was fetched $fetched times over two starts, not once"
[ -n "$(find "$data" -mindepth 3 -path "$data/*/cache/*" -type f -print -quit)" ] ||
  fail "nothing in the cache folder of the account's profile"
echo "PASS"
