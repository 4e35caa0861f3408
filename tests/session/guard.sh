#!/usr/bin/env bash
# Ends a session of run.sh once run.sh has ended, however it ended. No trap of
# run.sh's sees a SIGKILL, to run.sh or to its process group (`timeout -s
# KILL`, a CI's own kill), nor ctest's at a test's TIMEOUT, which is sent to
# run.sh and every process below it; and the X server, the bus, the command
# and the timer would stay. So run.sh starts this guard first, twice removed
# (no process of run.sh's is its parent: ctest does not find it below run.sh)
# and in a session of its own (out of reach of run.sh's process group), on a
# pipe of which only run.sh holds the other end (bash closes a coprocess's
# pipe in everything else it starts): the end of that pipe is the end of
# run.sh. The guard makes the session's folder and writes its name, ended by
# a NUL, to its standard output (back to run.sh), so that no folder is made
# that it does not remove. Until the end of run.sh it reads what there is to
# end, a line each:
#   session ID   every process of session ID (the command's), and process ID
#                itself, run.sh's child, until it has made the session
#   process PID  one process (the X server, the timer)
#   display N    X display :N, whose socket file a killed server leaves
# Then it ends the sessions' processes, SIGTERM and SIGKILL to those still
# there after the grace time, then the other processes the same way, removes
# the socket files of the displays (and of those the command started, which
# display.sh notes in the session's folder) and the session's folder, and
# writes its status (0, or 1 when a step failed) and a line break to file
# descriptor 3 for the process that started it, which cannot wait for it.
# run.sh ends a session only by closing the pipe and waiting for the guard:
# there is one way to end it.
#   guard.sh GRACE <notes 3>status
set -uo pipefail
grace=$1
# Not cut short by a signal, nor by a closed standard error.
trap '' INT TERM HUP PIPE
folder=$(mktemp -d "${TMPDIR:-/tmp}/vardeko-session-XXXXXX") || folder=
printf '%s\0' "$folder"
exec >&2

# Sets `fields` to the fields of /proc/$1/stat after the process's name, from
# its state on (state ppid pgrp session …, its start time at 19); returns 1
# when there is no such process, it has ended (a zombie) or the file is not as
# expected. The name can hold any byte, line breaks and ")" too (a process
# names itself, and its name is that of the file it was started from), so the
# file is read whole and taken apart after the last ") ".
proc_fields() {
  local -
  local text=
  set -f  # nor anything taken for a file name pattern
  fields=()
  { IFS= read -r -d '' text <"/proc/$1/stat"; } 2>/dev/null
  [[ $text == *") "* ]] || return 1
  # shellcheck disable=SC2206 # numbers and a letter, split on purpose
  fields=(${text##*) })
  [ "${#fields[@]}" -gt 19 ] && [[ ${fields[0]} != [ZX] ]]
}

# A process id is kept with the start time the process had when noted, and
# only that process is ended: once one has ended and been waited for, its id
# can be another's.
declare -A started=()
sessions=()
processes=()
displays=()
# What the last look found each process to be, "START SESSION", checked again
# right before each signal.
declare -A found=()

# Sets `pids` to the live processes of session $1, and to $1 itself while it
# is the process noted and has not yet made the session. A live process $1
# that is not the one noted has the number now: the kernel gives a number
# out again only once no process has it for its id, group or session, so
# nothing of the noted session is left, and a session of that number is
# another's.
# pgrep picks out the session's processes in a fraction of the time this shell
# takes to read every /proc/*/stat (a third of a second for 1,500 processes);
# each one it names is read here all the same. Without pgrep (not installed,
# or failed) every process is read here. pgrep's status 1: no process.
session_processes() {
  local pid list candidates
  pids=()
  found=()
  if proc_fields "$1" && [ "${fields[19]}" != "${started[$1]-}" ]; then
    return 0
  fi
  if list=$(pgrep -s "$1" 2>/dev/null) || [ $? = 1 ]; then
    mapfile -t candidates <<<"$list"
  else
    candidates=(/proc/[0-9]*)
    candidates=("${candidates[@]#/proc/}")
  fi
  for pid in "$1" "${candidates[@]}"; do
    [[ $pid =~ ^[1-9][0-9]*$ ]] && [ -z "${found[$pid]+set}" ] || continue
    proc_fields "$pid" || continue
    if [ "${fields[3]}" = "$1" ] || { [ "$pid" = "$1" ] && [ "${fields[19]}" = "${started[$1]-}" ]; }; then
      pids+=("$pid")
      found[$pid]="${fields[19]} ${fields[3]}"
    fi
  done
}
# Sets `pids` to the noted processes still running.
noted_processes() {
  local pid
  pids=()
  found=()
  for pid in "${processes[@]}"; do
    if proc_fields "$pid" && [ "${fields[19]}" = "${started[$pid]-}" ]; then
      pids+=("$pid")
      found[$pid]="${fields[19]} ${fields[3]}"
    fi
  done
}
# Sends signal $1 to each process of `pids` that is still what the last look
# found: its id can have become another's since. (What is left, the instant
# between this reading of /proc and the signal, bash has no way to close.)
signal_found() {
  local pid
  for pid in "${pids[@]}"; do
    if proc_fields "$pid" && [ "${fields[19]} ${fields[3]}" = "${found[$pid]-}" ]; then
      kill "-$1" "$pid" 2>/dev/null
    fi
  done
  return 0
}
# Sets `now` to the time since the machine started, in hundredths of a second:
# a clock that no change of the date moves, read with no process started.
clock() {
  local uptime
  read -r uptime _ </proc/uptime
  now=$((10#${uptime/./}))
}

# Ends the processes that $1 (one of the two above, given the rest) finds:
# SIGTERM, then SIGKILL to those still there after the grace time; returns
# once none is left. The grace time is kept by the clock, not by a count of
# looks: a look takes longer the more processes the machine runs.
end_processes() {
  local find=$1 pids tries now deadline pause
  shift
  "$find" "$@"
  [ "${#pids[@]}" -gt 0 ] || return 0
  signal_found TERM
  signal_found CONT  # a stopped process acts on SIGTERM only then
  clock
  deadline=$((now + grace * 100))
  # (The count only bounds the loop should a sleep be cut short each time.)
  for ((tries = 0; tries < grace * 1000; tries++)); do
    "$find" "$@"
    [ "${#pids[@]}" -gt 0 ] || break
    clock
    [ "$now" -lt "$deadline" ] || break
    # A tenth of a second, or what is left of the grace time.
    printf -v pause '0.%02d' $((deadline - now < 10 ? deadline - now : 10))
    sleep "$pause"
  done
  for ((tries = 0; tries < 100 && ${#pids[@]} > 0; tries++)); do
    signal_found KILL
    sleep 0.05
    "$find" "$@"
  done
  [ "${#pids[@]}" -eq 0 ] || echo "session: processes ${pids[*]} could not be ended" >&2
}

# Adds display $1 to `displays`, when it is a display's number.
note_display() {
  [[ ! $1 =~ ^(0|[1-9][0-9]{0,5})$ ]] || displays+=("$1")
}

# Removes the socket file of each noted display that no server listens on: a
# server that got SIGKILL (with run.sh's process group, or from ctest) leaves
# /tmp/.X11-unix/XN behind. A server that has taken the number since listens
# on a file, or an abstract socket, of that name (/proc/net/unix), and keeps
# its file. Noted are run.sh's display and those the command started through
# display.sh, which notes them a line each in the session's folder (ctest
# kills them with the command): the command can have written anything there,
# so only the first lines of a file are read, and only numbers taken.
remove_display_sockets() {
  local number path lines=()
  if [ -n "$folder" ] && [ -f "$folder/displays" ]; then
    mapfile -t -n 100 lines < <(head -c 4096 -- "$folder/displays")
  fi
  for number in "${lines[@]}"; do
    note_display "$number"
  done
  for number in "${displays[@]}"; do
    path=/tmp/.X11-unix/X$number
    [ -S "$path" ] || continue
    if ! awk -v path="$path" '$NF == path || $NF == "@" path { found = 1 } END { exit !found }' \
      /proc/net/unix; then
      rm -f -- "$path"
    fi
  done
}

# Each step of the ending in a subshell, so that a fault in one (an unbound
# variable ends a shell at once) is reported and the steps after it still run.
failed=0
step() {
  local status=0
  ("$@") || status=$?
  if [ "$status" != 0 ]; then
    echo "session: ending the session: '$*' failed with status $status; the rest goes on" >&2
    failed=1
  fi
}

while read -r kind id; do
  case $kind in
    display)
      note_display "$id"
      continue
      ;;
    session | process) ;;
    *) continue ;;
  esac
  # Noted again (run.sh notes what it knows once more when it ends): the
  # first note holds.
  [[ $id =~ ^[1-9][0-9]{0,9}$ ]] && [ -z "${started[$id]+set}" ] || continue
  if [ "$kind" = session ]; then sessions+=("$id"); else processes+=("$id"); fi
  started[$id]=
  if proc_fields "$id"; then started[$id]=${fields[19]}; fi
done

for id in "${sessions[@]}"; do
  step end_processes session_processes "$id"
done
step end_processes noted_processes
step remove_display_sockets
if [ -n "$folder" ]; then
  step rm -rf -- "$folder"
fi
{ printf '%s\n' "$failed" >&3; } 2>/dev/null
exit "$failed"
