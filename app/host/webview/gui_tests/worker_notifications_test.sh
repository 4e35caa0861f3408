#!/usr/bin/env bash
# The whole application in a desktop session of its own (tests/session/run.sh
# --desktop: its notification server records what it is sent). Two accounts:
# Lan's page registers a service worker and posts it a message, on which the
# worker shows a notification itself; then the page shows one through the
# worker's registration from its own window. Minh's page is the one on screen.
# - What reaches the desktop is Lan's page notification, once, titled "Lan"
#   with the page's title and text; nothing the worker showed by itself gets
#   past the notification policy.
# - Its click opens Lan.
# - With Lan muted, nothing of Lan's page reaches the desktop.
#   worker_notifications_test.sh <vardeko>
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
data="$XDG_DATA_HOME/vn.vardeko.app"
site_dir="$XDG_RUNTIME_DIR/site"
shown="$VARDEKO_SESSION_DIR/notifications.jsonl"
out=
pid=
site=

# fail, wait_for; cleanup, start_site, asked, wait_asked
. "$here/../../shell/gui_tests/app_helpers.sh"
. "$here/site_helpers.sh"
trap cleanup EXIT

# The notifications the server got, as "id<TAB>summary<TAB>body" lines.
notifications() {
  [ -f "$shown" ] || return 0
  /usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if line.strip():
        n = json.loads(line)
        print("%d\t%s\t%s" % (n["id"], n["summary"], n["body"].replace("\n", " ")))
' "$shown"
}
stop() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status"
}
write_state() {
  local muted=$1 lan minh
  lan="{\"id\":\"a1\",\"recipe\":\"custom\",\"name\":\"Lan\",\"url\":\"http://127.0.0.1:$port/worker/\",
    \"profile\":\"3c9a1f2e-5b4d-4e6f-9a8b-1c2d3e4f5a6b\",\"createdAt\":1000}"
  minh="{\"id\":\"a2\",\"recipe\":\"custom\",\"name\":\"Minh\",\"url\":\"http://127.0.0.1:$port/plain/\",
    \"profile\":\"7d6e5f4a-3b2c-4d1e-8f9a-0b1c2d3e4f5a\",\"createdAt\":2000}"
  printf '%s' "{\"version\": 1, \"accounts\": {\"accounts\": [$lan, $minh], \"purgeQueue\": []},
    \"sessions\": {\"lastActive\": \"a2\"}, \"notifications\": {\"muted\": [$muted]}}" \
    >"$data/state.json"
}

mkdir -p "$data"
start_site

# 1. Lan not muted.
write_state ""
out="$XDG_RUNTIME_DIR/first.log"
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
wait_asked /worker/posted 1
waited=0
until notifications | grep -qF "Chào từ trang"; do
  [ "$waited" -lt 200 ] || fail "Lan's notification did not reach the notification server"
  sleep 0.1
  waited=$((waited + 1))
done
# Anything the worker got through would come in before the page's own.
echo "the worker's own call: $(grep -o 'report/.*' "$site_dir/requests" | tr '\n' ' ')"
list=$(notifications)
echo "notifications: $list"
[ "$(printf '%s\n' "$list" | wc -l)" -eq 1 ] || fail "not exactly one notification: $list"
IFS=$'\t' read -r id summary body <<<"$list"
[ "$summary" = "Lan" ] || fail "titled \"$summary\", not with the account's name"
case "$body" in *"Hà"*"Chào từ trang"*) ;; *) fail "the page's title and text are not in \"$body\"" ;; esac

before=$(grep -cF 'handle command="Menu::Open"' "$out" || true)
gdbus call --session --dest org.freedesktop.Notifications --object-path /vardeko/test \
  --method vn.vardeko.test.Notifications.Invoke "$id" default >/dev/null
wait_for 'handle command="Menu::Open"' 20
[ "$(grep -cF 'handle command="Menu::Open"' "$out")" -gt "$before" ] || fail "the click opened nothing"
stop
grep -q '"lastActive": *"a1"' "$data/state.json" || fail "the click did not make Lan the active account"

# 2. Lan muted: its page posts again, and nothing reaches the desktop.
write_state '"a1"'
out="$XDG_RUNTIME_DIR/muted.log"
"$exe" >"$out" 2>&1 &
pid=$!
wait_for "front end loaded" 40
wait_asked /worker/posted 2
# The page's message goes through the actor before the policy drops it.
sleep 2
list=$(notifications)
[ "$(printf '%s\n' "$list" | wc -l)" -eq 1 ] || fail "a muted account's notification arrived: $list"
stop
echo "PASS"
