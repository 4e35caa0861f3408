#!/usr/bin/env bash
# The session runner ends every process of its session when it returns,
# however the run ends, and does not wait for a command that ignores SIGTERM:
# at its time limit, when run.sh itself gets SIGTERM or SIGINT, when the
# command ends but leaves processes behind, and while a process elsewhere on
# the machine has a name that breaks a careless reading of /proc. Killed with
# SIGKILL, alone or with its process group, run.sh leaves the ending to its
# guard, and nothing of the session is left a few seconds on. The command
# starts with SIGINT and SIGQUIT as run.sh got them (here their defaults), and
# a time that is no time is a usage error. The command under run.sh ignores
# SIGTERM and starts two children that ignore it too, one of them in a
# process group of its own. Every process of a case carries a mark of its own
# in its environment, by which the leftovers are looked for.
#   run_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
limit=1  # the limit case's --timeout
grace=1  # --kill-after
slack=3  # for starting the X server and the bus, and a loaded machine
odd_name=$'a\nb) Z 1 2 3'  # the name case's process beside the session

# $1: a file to create once all is started; $2: the case. The signals case
# ends with the SigIgn bits of SIGINT (2) and SIGQUIT (4) that the command got,
# as what it runs gets them (bash itself ignores SIGQUIT).
# shellcheck disable=SC2016 # expanded by the command's own shell
command='ignored=$(sed -n "s/^SigIgn:[[:space:]]*//p" /proc/self/status)
trap "" TERM
sleep 600 &
set -m
sleep 600 &
set +m
: >"$1"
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

# Whether process $1 has ended (gone, or a zombie not yet waited for).
ended() {
  local line
  { IFS= read -r line <"/proc/$1/stat"; } 2>/dev/null || return 0
  line=${line##*) }
  [ "${line%% *}" = Z ]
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
# end with, and how long it may take from the start or the signal (killed,
# run.sh ends at once: then how long what it leaves may take to go).
check() {
  local case=$1 time=$2 signal=$3 want=$4 within=$5
  local mark="VARDEKO_RUN_TEST_MARK=$$-$case" dir pid status=0 start took tries left
  local launch=() odd='' deadline problems=()
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-run-test-XXXXXX")
  if [ "$case" = name ]; then
    # Beside the session for the length of the row, outside it: a process
    # whose name holds a line break and ") ", as any process can name itself
    # (here the name of the file it was started from).
    ln -s "$(command -v sleep)" "$dir/$odd_name"
    "$dir/$odd_name" 600 &
    odd=$!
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
  for ((tries = 0; tries < 200; tries++)); do
    if [ -e "$dir/ready" ] || ended "$pid"; then break; fi
    sleep 0.05
  done
  if [ ! -e "$dir/ready" ]; then
    problems+=("the command did not start")
  elif [[ $signal == group:* ]]; then
    kill "-${signal#group:}" -- "-$pid"
    start=$EPOCHREALTIME
  elif [ "$signal" != none ]; then
    kill "-$signal" "$pid"
    start=$EPOCHREALTIME
  fi
  # Bounded only to catch a hang. (No "Killed" from this shell once run.sh
  # is: its status is checked below.)
  for ((tries = 0; tries < (within + slack) * 20; tries++)); do
    ended "$pid" && break
    sleep 0.05
  done 2>/dev/null
  if ! ended "$pid"; then
    problems+=("run.sh still running $((within + slack)) seconds on")
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || status=$?
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  [ "$status" = "$want" ] || problems+=("run.sh ended with $status, not $want")
  mapfile -t left < <(marked "$mark")
  if [[ $signal == *KILL ]]; then
    # No trap of run.sh's sees SIGKILL: its guard ends the session, soon.
    deadline=$((EPOCHSECONDS + within + slack))
    while [ "${#left[@]}" -gt 0 ] && [ "$EPOCHSECONDS" -lt "$deadline" ]; do
      sleep 0.1
      mapfile -t left < <(marked "$mark")
    done
    took+="s, nothing left after $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
  fi
  if [ "${#left[@]}" -gt 0 ]; then
    problems+=("left behind: $(ps -o pid=,pgid=,sid=,stat=,args= -p "$(IFS=,; echo "${left[*]}")" |
      tr '\n' ';')")
    kill -KILL "${left[@]}" 2>/dev/null || true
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

# A --timeout or --kill-after that is no time is a usage error (2), before
# anything starts: not a command out of time.
usage() {
  local option status problems=()
  for option in "--timeout soon" "--timeout -1" "--timeout 0" "--kill-after soon"; do
    status=0
    # shellcheck disable=SC2086 # the option and its value, split on purpose
    "$here/run.sh" --no-keyring $option -- true </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || problems+=("$option: run.sh ended with $status, not 2")
  done
  outcome usage "status 2 for each" "" "${problems[@]}"
}

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "skipped: Xvfb or dbus-run-session is not installed (scripts/setup installs them)"
  exit 77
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
row usage
wait
cat "$results"/*
passed=$(cat "$results"/* | grep -c '^ok ' || true)
failed=$((rows - passed))
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
