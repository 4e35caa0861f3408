# Helpers of the session tests whose accounts load the fixture site, sourced
# after the application's own (app_helpers.sh). They read $site_dir (the site's
# folder) and $pid, and set $site (the site's process) and $port.

# Ends the application and the site, whichever still runs.
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$site" ] && kill "$site" 2>/dev/null
  true
}

# Starts the fixture site on a free loopback port.
start_site() {
  mkdir -p "$site_dir"
  /usr/bin/python3 "$here/fixture_site.py" "$site_dir" &
  site=$!
  for _ in $(seq 50); do [ -s "$site_dir/port" ] && break; sleep 0.1; done
  [ -s "$site_dir/port" ] || fail "the fixture site did not start"
  port=$(cat "$site_dir/port")
}

# How many times the site was asked for the path.
asked() { grep -cxF -- "$1" "$site_dir/requests" || true; }

# Waits until the site was asked for the path at least the given number of times.
wait_asked() {
  local path=$1 count=$2 waited=0
  until [ "$(asked "$path")" -ge "$count" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the application ended while waiting for $path"
    [ "$waited" -lt 400 ] || fail "the page did not ask for $path"
    sleep 0.1
    waited=$((waited + 1))
  done
}
