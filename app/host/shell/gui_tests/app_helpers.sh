# Helpers of the application's session tests, sourced by them. They read the
# test's $out (the application's output file) and $pid (the running
# application, or empty).

# Ends the test as failed, with the end of the application's output.
fail() {
  echo "FAIL: $*"
  echo "--- output of the application"
  tail -n 60 "$out" 2>/dev/null || true
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# Waits until the application's output holds the text.
wait_for() {
  local text=$1 limit=$2 waited=0
  until grep -qF -- "$text" "$out"; do
    kill -0 "$pid" 2>/dev/null || fail "the application ended while waiting for \"$text\""
    [ "$waited" -lt $((limit * 10)) ] || fail "no \"$text\" within $limit s"
    sleep 0.1
    waited=$((waited + 1))
  done
}
