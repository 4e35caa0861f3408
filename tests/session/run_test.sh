#!/usr/bin/env bash
# The session runner ends every process of its session when it returns,
# however the run ends, and does not wait for a command that ignores SIGTERM:
# at its time limit, when run.sh itself gets SIGTERM or SIGINT, when the
# command ends but leaves processes behind, and while a process elsewhere on
# the machine has a name that breaks a careless reading of /proc. Killed with
# SIGKILL, alone or with its process group, or by ctest at a test's TIMEOUT
# (run.sh and every process below it, while a process of the session whose
# parent has ended is below none of them), run.sh leaves the ending to its
# guard, and nothing of the session is left a few seconds on; a process that
# has since taken the session's number for a session of its own is not taken
# for the session's. Nothing of a session is left: no process, no session
# folder, no socket file of its X display, nor of one the command started
# through display.sh (as the tests that need one more display do) that ctest
# killed with it. The grace time is the clock's: with 1,500 more processes on
# the machine, whose /proc the guard reads, the run ends with its --timeout
# and the grace time and a margin. The command starts with SIGINT and SIGQUIT
# as run.sh got them (here their defaults); a time that is no time is a usage
# error, and a grace time with a leading 0 is read in decimal. The command
# under run.sh ignores SIGTERM and starts two children that ignore it too,
# one of them in a process group of its own. Every process of a case carries
# a mark of its own in its environment, by which the leftovers are looked for.
#   run_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
limit=1  # the limit case's --timeout
grace=1  # --kill-after
# Bounded only to catch a hang: how much longer than it should a row waits for
# the command to start and for run.sh and what it leaves to end, on a loaded
# machine (several copies of this test at once, each starting its sessions).
slack=20
ctest_limit=20  # the ctest case's TIMEOUT, within which its command has to start
crowd=1500  # the processes beside the session in the crowd case
margin=2  # how much longer than --timeout and the grace time the crowd case may take
odd_name=$'a\nb) Z 1 2 3'  # the name case's process beside the session
crowd_pids=()  # the crowd case's processes beside the session

# $1: the file to write once all is started: the displays' numbers (the
# session's, then the command's own, by commas), the session's id and the
# session's folder; $2: the case. The ctest case also starts a process whose
# parent ends at once, below no process of the session, and a display of its
# own.
# The signals case ends with the SigIgn bits of SIGINT (2) and SIGQUIT (4) that
# the command got, as what it runs gets them (bash itself ignores SIGQUIT).
# shellcheck disable=SC2016 # expanded by the command's own shell
command='ignored=$(sed -n "s/^SigIgn:[[:space:]]*//p" /proc/self/status)
trap "" TERM
sleep 600 &
set -m
sleep 600 &
set +m
if [ "$2" = ctest ]; then
  (sleep 600 &)
  . "$VARDEKO_SESSION_HERE/display.sh"
  start_display 320x240x24 || exit 1
fi
read -r _ _ _ _ _ sid _ </proc/self/stat
printf "%s %s %s\n" "${DISPLAY#:}${xdisplay:+,${xdisplay#:}}" "$sid" "$VARDEKO_SESSION_DIR" >"$1.part"
mv "$1.part" "$1"
case $2 in
  leftover | name) exit 3 ;;
  signals) exit $((16#$ignored & 6)) ;;
esac
wait'

# The live processes whose environment holds $1 (a zombie's shows nothing).
marked() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    grep -qzxF -- "$1" "$environ" 2>/dev/null || continue
    pid=${environ#/proc/}
    echo "${pid%/environ}"
  done
}

# Sets `fields` to those of /proc/$1/stat after the process's name: state
# ppid pgrp session … (empty when there is no such process).
stat_of() {
  local line=''
  { IFS= read -r -d '' line <"/proc/$1/stat"; } 2>/dev/null || true
  # shellcheck disable=SC2206 # numbers and a letter, split on purpose
  fields=(${line##*) })
}

# Whether process $1 has ended (gone, or a zombie not yet waited for).
ended() {
  local fields
  stat_of "$1"
  [ "${fields[0]-Z}" = Z ]
}

running() {
  ! ended "$1"
}

# Waits until the command has written its file $1 or process $2 has ended, at
# most until $3 (seconds since the epoch); returns 1 when the file is not there.
started() {
  until [ -e "$1" ] || ended "$2" || [ "$EPOCHSECONDS" -ge "$3" ]; do
    sleep 0.05
  done
  [ -e "$1" ]
}

# Whether the socket file of X display $1 is left behind: there, and no server
# listening on it (a server of another session can have taken the number since,
# with a file and an abstract socket of that name).
display_left() {
  local path=/tmp/.X11-unix/X$1
  [ -S "$path" ] &&
    ! awk -v path="$path" '$NF == path || $NF == "@" path { found = 1 } END { exit !found }' \
      /proc/net/unix
}

# Whether $2… still holds at $1 (seconds since the epoch), looked at every
# tenth of a second until then; at once when that time has passed.
still() {
  local deadline=$1
  shift
  while "$@"; do
    [ "$EPOCHSECONDS" -lt "$deadline" ] || return 0
    sleep 0.1
  done
  return 1
}
any_marked() {
  [ -n "$(marked "$1")" ]
}
there() {
  [ -n "$1" ] && [ -e "$1" ]
}

# Adds to `problems` what is left of a session: its processes, which carry
# mark $1, and its folder and the socket files of its displays, which the
# command wrote to $2. They have until $3 (seconds since the epoch) to go: 0
# when run.sh had to end them before it returned. The socket file always has
# until $4: a session beside this one can have had the number since and been
# killed, and that file is its guard's to remove.
check_left() {
  local mark=$1 ready=$2 deadline=$3 display_deadline=$4 displays='' display folder='' left
  [ ! -s "$ready" ] || read -r displays _ folder <"$ready"
  if still "$deadline" any_marked "$mark"; then
    mapfile -t left < <(marked "$mark")
    problems+=("left behind: $(ps -o pid=,pgid=,sid=,stat=,args= -p "$(IFS=,; echo "${left[*]}")" |
      tr '\n' ';')")
    kill -KILL "${left[@]}" 2>/dev/null || true
  fi
  if still "$deadline" there "$folder"; then
    problems+=("the session's folder is left behind")
    rm -rf "$folder"
  fi
  for display in ${displays//,/ }; do
    if still "$display_deadline" display_left "$display"; then
      problems+=("the socket file of display :$display is left behind")
    fi
  done
}

# Prints the row's outcome: "ok $1: $2", or "FAIL $1: …" and run.sh's output
# ($3) when there are problems (the rest).
outcome() {
  local case=$1 done=$2 out=$3
  shift 3
  if [ "$#" -eq 0 ]; then
    echo "ok $case: $done"
  else
    echo "FAIL $case: $1"
    [ "$#" -eq 1 ] || printf '  and: %s\n' "${@:2}"
    [ -z "$out" ] || sed 's/^/  run.sh: /' "$out"
  fi
}

# One row: the case, run.sh's time limit, what is done to run.sh once the
# command is running (nothing, a signal to run.sh, or group:SIGNAL to its
# process group, run.sh then leading one of its own), the status run.sh must
# end with, and how long it may take from the command's start or the signal
# (killed, run.sh ends at once: then how long what it leaves may take to go).
# The crowd case has to end within that and the margin.
check() {
  local case=$1 time=$2 signal=$3 want=$4 within=$5
  local mark="VARDEKO_RUN_TEST_MARK=$$-$case" dir pid status=0 start took deadline
  local launch=() odd='' problems=() i
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-run-test-XXXXXX")
  if [ "$case" = name ]; then
    # Beside the session for the length of the row, outside it: a process
    # whose name holds a line break and ") ", as any process can name itself
    # (here the name of the file it was started from).
    ln -s "$(command -v sleep)" "$dir/$odd_name"
    "$dir/$odd_name" 600 &
    odd=$!
  fi
  if [ "$case" = crowd ]; then
    # Beside the session until run.sh has ended, however the row ends, and
    # bounded in time should it be killed.
    trap 'kill "${crowd_pids[@]}" 2>/dev/null || true' EXIT
    for ((i = 0; i < crowd; i++)); do
      sleep $((2 * (time + grace + slack))) &
      crowd_pids+=("$!")
    done
  fi
  [[ $signal != group:* ]] || launch=(setsid)
  # SIGINT and SIGQUIT at their defaults for run.sh: a shell without job
  # control starts what it runs in the background with both ignored, an
  # ignored SIGINT cannot be trapped, and run.sh hands both on to the command.
  "${launch[@]}" env --default-signal=INT,QUIT "$mark" "$here/run.sh" --no-keyring \
    --timeout "$time" --kill-after "$grace" -- bash -c "$command" command "$dir/ready" "$case" \
    >"$dir/out" 2>&1 &
  pid=$!
  start=$EPOCHREALTIME
  if ! started "$dir/ready" "$pid" $((EPOCHSECONDS + time + grace + slack)); then
    problems+=("the command did not start")
  elif [[ $signal == group:* ]]; then
    kill "-${signal#group:}" -- "-$pid"
    start=$EPOCHREALTIME
  elif [ "$signal" != none ]; then
    kill "-$signal" "$pid"
    start=$EPOCHREALTIME
  else
    start=$EPOCHREALTIME
  fi
  # Bounded only to catch a hang. (No "Killed" from this shell once run.sh
  # is: its status is checked below.)
  if still $((EPOCHSECONDS + within + slack)) running "$pid" 2>/dev/null; then
    problems+=("run.sh still running $((within + slack)) seconds on")
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || status=$?
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  [ "$status" = "$want" ] || problems+=("run.sh ended with $status, not $want")
  if [ "${#crowd_pids[@]}" -gt 0 ]; then
    kill "${crowd_pids[@]}" 2>/dev/null || true
    wait "${crowd_pids[@]}" 2>/dev/null || true
    crowd_pids=()
    if awk -v took="$took" -v most=$((within + margin)) 'BEGIN { exit !(took > most) }'; then
      problems+=("run.sh took ${took}s, more than $within seconds and the margin of $margin")
    fi
  fi
  deadline=0
  # No trap of run.sh's sees SIGKILL: its guard ends the session, soon.
  [[ $signal != *KILL ]] || deadline=$((EPOCHSECONDS + within + slack))
  check_left "$mark" "$dir/ready" "$deadline" $((EPOCHSECONDS + within + slack))
  if [[ $signal == *KILL ]]; then
    took+="s, nothing left after $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
  fi
  if [ -n "$odd" ]; then
    [ "$(cat "/proc/$odd/comm" 2>/dev/null)" = "$odd_name" ] ||
      problems+=("the process beside the session did not have its odd name")
    kill "$odd" 2>/dev/null || true
    wait "$odd" 2>/dev/null || true
  fi
  outcome "$case" "status $status after ${took}s" "$dir/out" "${problems[@]}"
  rm -rf "$dir"
}

# $1 as a quoted argument of CMake's.
cmake_quoted() {
  local text=${1//\\/\\\\}
  text=${text//\"/\\\"}
  printf '"%s"' "${text//\$/\\\$}"
}

# ctest, at a test's TIMEOUT, kills run.sh and every process it finds below
# it, the command's display of its own too (which leaves its socket file);
# the command's orphan (its parent ended at once) is below none of them.
ctest_timeout() {
  local mark="VARDEKO_RUN_TEST_MARK=$$-ctest" dir argument status=0 problems=()
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-run-test-XXXXXX")
  printf '%s\n' "$command" >"$dir/command.sh"
  {
    printf 'add_test(session'
    for argument in "$here/run.sh" --no-keyring --timeout 60 --kill-after "$grace" -- \
      bash "$dir/command.sh" "$dir/ready" ctest; do
      printf ' %s' "$(cmake_quoted "$argument")"
    done
    printf ')\nset_tests_properties(session PROPERTIES TIMEOUT %s)\n' "$ctest_limit"
  } >"$dir/CTestTestfile.cmake"
  env "$mark" ctest --test-dir "$dir" >"$dir/out" 2>&1 || status=$?
  if [ ! -e "$dir/ready" ]; then
    problems+=("the command did not start within ctest's TIMEOUT of $ctest_limit seconds")
  fi
  grep -q 'Timeout' "$dir/out" || problems+=("ctest did not end the test at its TIMEOUT")
  check_left "$mark" "$dir/ready" $((EPOCHSECONDS + grace + slack)) $((EPOCHSECONDS + grace + slack))
  outcome ctest "ctest ended with status $status" "$dir/out" "${problems[@]}"
  rm -rf "$dir"
}

# Sends SIGKILL to the live processes of session $1; returns 1 when the
# session has no process at all, nor one ended and not yet reaped.
kill_session() {
  local stat pid fields any=1
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    stat_of "$pid"
    [ "${fields[3]-}" = "$1" ] || continue
    any=0
    [ "${fields[0]}" = Z ] || kill -KILL "$pid" 2>/dev/null || true
  done
  return "$any"
}

# Once the session has ended, its number can be another process's, which can
# make a session of that number. Run in a process namespace of its own (see
# reuse_inside), where the number can be handed out on purpose.
reuse() {
  if ! unshare --pid --fork --mount-proc sh -c 'echo 1 >/proc/sys/kernel/ns_last_pid' 2>/dev/null; then
    echo "ok reuse: skipped, no process namespace of its own to be had here"
    return
  fi
  unshare --pid --fork --mount-proc "$here/run_test.sh" reuse-inside "$$" 2>&1
}

# As the first process of the namespace ($1: the test's own process id, for
# the mark): stops run.sh's guard once the command runs, kills run.sh's
# process group and the session's processes, starts a process on the
# session's number (ns_last_pid) that makes a session of its own, and lets
# the guard go on: it removes what run.sh left and ends no process of the
# other session.
reuse_inside() {
  local mark="VARDEKO_RUN_TEST_MARK=$1-reuse" dir pid sid guard='' other='' cmdline tries fields
  local problems=()
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-run-test-XXXXXX")
  setsid env "$mark" "$here/run.sh" --no-keyring --timeout 60 --kill-after "$grace" -- \
    bash -c "$command" command "$dir/ready" reuse >"$dir/out" 2>&1 &
  pid=$!
  if started "$dir/ready" "$pid" $((EPOCHSECONDS + 60 + slack)); then
    read -r _ sid _ <"$dir/ready"
    for cmdline in /proc/[0-9]*/cmdline; do
      if grep -qzxF -- "$here/guard.sh" "$cmdline" 2>/dev/null; then
        guard=${cmdline#/proc/}
        guard=${guard%/cmdline}
      fi
    done
  fi
  if [ -z "$guard" ]; then
    problems+=("the command or the guard did not start")
  else
    kill -STOP "$guard"
    kill -KILL -- "-$pid"
    wait "$pid" 2>/dev/null || true
    # Until none of the session is left, nor its first process waiting to be
    # reaped (by this shell, the namespace's first process): no process
    # holds the number any more.
    for ((tries = 0; tries < 100; tries++)); do
      kill_session "$sid" || [ -e "/proc/$sid" ] || break
      sleep 0.05
    done
    echo $((sid - 1)) >/proc/sys/kernel/ns_last_pid
    setsid sleep 600 &
    other=$!
    [ "$other" = "$sid" ] || problems+=("the session's number $sid went to $other, not the other session")
    # Until it has made its session.
    for ((tries = 0; tries < 100; tries++)); do
      stat_of "$other"
      [ "${fields[3]-}" != "$other" ] || break
      sleep 0.05
    done
    kill -CONT "$guard"
    ! still $((EPOCHSECONDS + grace + slack)) running "$guard" ||
      problems+=("the guard still running $((grace + slack)) seconds on")
    ! ended "$other" || problems+=("the process of the other session on the number was ended")
  fi
  check_left "$mark" "$dir/ready" $((EPOCHSECONDS + grace + slack)) $((EPOCHSECONDS + grace + slack))
  [ -z "$other" ] || kill "$other" 2>/dev/null || true
  outcome reuse "the other session's process still there" "$dir/out" "${problems[@]}"
  rm -rf "$dir"
}

# A --timeout or --kill-after that is no time is a usage error (2), before
# anything starts: not a command out of time. A --kill-after with a leading 0
# is seconds all the same, not an octal number, wrong for 08 and 09 in the
# guard's arithmetic: the session ends with nothing said of a fault.
usage() {
  local want option status out said problems=()
  out=$(mktemp "${TMPDIR:-/tmp}/vardeko-run-test-XXXXXX")
  while read -r want option; do
    status=0
    # shellcheck disable=SC2086 # the option and its value, split on purpose
    "$here/run.sh" --no-keyring $option -- true </dev/null >"$out" 2>&1 || status=$?
    [ "$status" = "$want" ] || problems+=("$option: run.sh ended with $status, not $want")
    # What the runner itself says (run.sh's and the guard's lines) is a fault.
    said=$(grep -E '^session:|/(guard|run)\.sh' "$out" | tr '\n' ' ') || true
    [ "$want" != 0 ] || [ -z "$said" ] || problems+=("$option: $said")
  done <<'EOF'
2 --timeout soon
2 --timeout -1
2 --timeout 0
2 --kill-after soon
2 --kill-after 61
2 --kill-after 99999999999999999999
0 --kill-after 08
0 --kill-after 09
EOF
  rm -f "$out"
  outcome usage "as wanted for each" "" "${problems[@]}"
}

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "skipped: Xvfb or dbus-run-session is not installed (scripts/setup installs them)"
  exit 77
fi
if [ "${1-}" = reuse-inside ]; then
  reuse_inside "$2"
  exit 0
fi

# The rows run side by side, each with a session and a mark of its own.
results=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-run-test-XXXXXX")
trap 'rm -rf "$results"' EXIT
rows=0
row() {
  rows=$((rows + 1))
  "$@" >"$results/$(printf %02d "$rows")" &
}
#         case       --timeout  signal      status  within (seconds, after the start or the signal)
row check limit      "$limit"   none        124     $((limit + grace))
row check term       60         TERM        143     "$grace"
row check int        60         INT         130     "$grace"
row check leftover   60         none        3       "$grace"
row check name       60         none        3       "$grace"
row check signals    60         none        0       "$grace"
row check kill       60         KILL        137     "$grace"
row check killgroup  60         group:KILL  137     "$grace"
row ctest_timeout
row reuse
row usage
wait
# Alone, once the others have ended: its processes would slow their own looks
# at /proc down.
row check crowd      2          none        124     $((2 + grace))
wait
cat "$results"/*
passed=$(cat "$results"/* | grep -c '^ok ' || true)
failed=$((rows - passed))
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
