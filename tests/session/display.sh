# X displays for the session and for tests that need one more of their own,
# sourced by run.sh and by such tests ($VARDEKO_SESSION_HERE/display.sh).
#
# A display number picked before the server starts (as `xvfb-run -a` does)
# can be picked by another session starting at the same moment, and the two
# then share one server, which ends with the first of them. With -displayfd
# the server claims a free number itself and writes it once it accepts
# connections, so no other server can hold the same one.

# Starts Xvfb with one screen of `screen` (WxHxD), its output to `log`. Sets
# `xserver` to its process and `xdisplay` to its name (":N"); returns 1, with
# no server left running, when none came up within 30 seconds. When the caller
# has set `on_xserver`, that function is called with the server's process as
# soon as the server has started: run.sh has it ended by its guard even if
# run.sh is killed while the server is still starting. Inside a session of
# run.sh's, the display's number is noted, a line, in the session's folder,
# so that the session's guard removes the socket file the server leaves when
# it is killed with the session (as ctest does at a test's TIMEOUT).
#   start_display WxHxD [log]
start_display() {
  local screen=$1 log=${2:-/dev/null} dir fd number= part tries
  xserver=
  xdisplay=
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-display-XXXXXX") || return 1
  mkfifo -m 600 "$dir/number"
  # Opened for reading and writing, the pipe never waits for the other end,
  # whether or not the server gets as far as writing to it.
  exec {fd}<>"$dir/number"
  rm -rf "$dir"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>&"$fd" {fd}>&- >"$log" 2>&1 &
  xserver=$!
  [ -z "${on_xserver:-}" ] || "$on_xserver" "$xserver"
  # The number and its line break come in two writes: what a read that timed
  # out took belongs to the line.
  for ((tries = 0; tries < 300; tries++)); do
    part=
    if read -r -t 0.1 -u "$fd" part; then
      number+=$part
      break
    fi
    number+=$part
    kill -0 "$xserver" 2>/dev/null || { number=; break; }
  done
  exec {fd}>&-
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    stop_display
    return 1
  fi
  xdisplay=:$number
  if [ -n "${VARDEKO_SESSION_DIR:-}" ]; then
    printf '%s\n' "$number" >>"$VARDEKO_SESSION_DIR/displays" || true
  fi
}

# Stops the server that start_display started, and waits until it is gone.
stop_display() {
  [ -n "${xserver:-}" ] || return 0
  kill "$xserver" 2>/dev/null || true
  wait "$xserver" 2>/dev/null || true
  xserver=
}
