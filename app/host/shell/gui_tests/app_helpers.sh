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

# Serves a page on a free loopback port: $1 is a JavaScript expression giving
# the page's text, or a function of the path (without its leading "/") giving
# it. Sets $page to the server's process and $port to its port.
serve_page() {
  local file="$XDG_RUNTIME_DIR/page.port"
  rm -f "$file"
  node -e "
    const page = $1;
    require('http').createServer((request, response) => {
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(typeof page === 'function' ? page(request.url.slice(1)) : page);
    }).listen(0, '127.0.0.1', function () { console.log(this.address().port); });" >"$file" &
  page=$!
  for _ in $(seq 50); do [ -s "$file" ] && break; sleep 0.1; done
  port=$(cat "$file")
  [ -n "$port" ] || fail "the page server did not start"
}
