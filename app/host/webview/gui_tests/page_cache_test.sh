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

# fail, wait_for; cleanup, start_site, asked, wait_asked
. "$here/../../shell/gui_tests/app_helpers.sh"
. "$here/site_helpers.sh"
trap cleanup EXIT

mkdir -p "$data"
start_site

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
  wait_asked /cached/ran $((ran_before + 1))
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
