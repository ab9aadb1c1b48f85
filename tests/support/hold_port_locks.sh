#!/usr/bin/env bash
# hold_port_locks.sh [--wait-limit <seconds>] <seconds> <port>... -- <command...>
# Runs a command that binds fixed ports while holding, for each port, a lock
# that every test run on this machine shares (a file per port in TMPDIR, or
# /tmp: outside any build folder; OXEL_TEST_PORT_LOCK_DIR for a run whose
# network namespace is its own). CTest's resource locks order the tests of
# one run; this lock also keeps two runs side by side (two clones, two build
# folders) off one port. The locks are the command's open files: they go when
# it and every process it started have ended.
#
# <seconds> is the longest the command may hold the ports (its own time
# limit). The holder writes it into each lock file with its pid, folder and
# command, so that a run finding a port held waits as long as the holder may
# really use it: the holder's stated time plus a grace for its processes to
# end, holder after holder when several runs queue, at most the wait limit
# (1800 s unless given). A holder that wrote nothing is waited for at most
# <seconds>. Giving up names the port, the holder's record and the processes
# that have the lock file open. Once every port is held the script says so on
# one line, "hold_port_locks: holding port(s) ...", from which CTest counts
# the test's own time (TIMEOUT_AFTER_MATCH), so a wait does not eat into it.
set -u
usage() {
  echo "usage: hold_port_locks.sh [--wait-limit <seconds>] <seconds> <port>... -- <command...>" >&2
  exit 2
}
wait_limit=1800
if [[ ${1:-} == --wait-limit ]]; then
  (($# >= 2)) || usage
  wait_limit=$2
  shift 2
fi
(($# >= 3)) || usage
hold_seconds=$1
shift
ports=()
while (($#)) && [[ $1 != -- ]]; do
  ports+=("$1")
  shift
done
(($#)) || usage
shift
(($#)) || usage
# A run in a network namespace of its own names a folder of its own
# (OXEL_TEST_PORT_LOCK_DIR, see offline in scripts/env.sh): its ports are not
# the machine's.
folder=${OXEL_TEST_PORT_LOCK_DIR:-${TMPDIR:-/tmp}}
# How long a holder's processes may take to end after its stated time (the
# sanitizers' exit check, a program copy closing).
grace_seconds=60
# How often a waiting run looks at who holds the port.
slice_seconds=2

# The processes other than this script that have `file` open, one "pid:
# command" per line: the holder's, and those of other runs waiting too.
processes_holding() {
  local pid
  find /proc/[0-9]*/fd -maxdepth 1 -lname "$1" -printf '%h\n' 2> /dev/null | cut -d/ -f3 | sort -un |
    while read -r pid; do
      ((pid == $$)) && continue
      echo "  pid $pid: $(tr '\0\n' '  ' < "/proc/$pid/cmdline" 2> /dev/null | cut -c1-200)"
    done
}

# Reads the holder's record of `file` into record_pid, record_since,
# record_seconds, record_folder, record_command (empty without one).
read_record() {
  local key value
  record_pid= record_since= record_seconds= record_folder= record_command=
  while read -r key value; do
    case $key in
      pid) record_pid=$value ;;
      since) record_since=$value ;;
      seconds) record_seconds=$value ;;
      folder) record_folder=$value ;;
      command) record_command=$value ;;
    esac
  done < "$1" 2> /dev/null
  [[ $record_since =~ ^[0-9]+$ && $record_seconds =~ ^[0-9]+$ ]] || record_since= record_seconds=
}

describe_holder() {
  if [[ -n $record_since ]]; then
    echo "pid $record_pid since $(date -d "@$record_since" '+%H:%M:%S'), for at most $record_seconds s" \
      "(+$grace_seconds s to end), in $record_folder: $record_command"
  else
    echo "a process that left no record"
  fi
}

# write_record <file> <seconds> <command>: who holds the file's port, from now
# for at most <seconds>.
write_record() {
  printf 'pid %s\nsince %s\nseconds %s\nfolder %s\ncommand %s\n' "$$" "$EPOCHSECONDS" "$2" "$PWD" "$3" > "$1"
}

# Always in increasing order, so two runs that want the same ports never each
# hold one the other waits for.
mapfile -t ports < <(printf '%s\n' "${ports[@]}" | sort -nu)
started=$EPOCHSECONDS
files=()
for port in "${ports[@]}"; do
  file="$folder/oxel_test_port_$port.lock"
  exec {lock}>> "$file"
  holder=
  overdue=
  unknown_since=
  until flock -n "$lock"; do
    read_record "$file"
    now=$EPOCHSECONDS
    if [[ -n $record_since ]]; then
      allowed=$((record_since + record_seconds + grace_seconds))
      unknown_since=
    else
      unknown_since=${unknown_since:-$now}
      allowed=$((unknown_since + hold_seconds))
    fi
    if [[ "$record_pid $record_since" != "$holder" ]]; then
      holder="$record_pid $record_since"
      echo "hold_port_locks: port $port is held by another test run, waiting: $(describe_holder)" >&2
    fi
    reason=
    if ((now >= allowed)); then
      reason="past the time it stated"
      [[ -z $record_since ]] && reason="after $hold_seconds s"
    elif ((now - started >= wait_limit)); then
      reason="after waiting the limit of $wait_limit s"
    fi
    # Overdue seen twice for one holder: a record read just as a new holder
    # took the lock (before it wrote its own) is the last holder's.
    if [[ -n $reason && $overdue != "$holder" ]]; then
      overdue=$holder
      reason=
      allowed=$((now + slice_seconds))
    fi
    if [[ -n $reason ]]; then
      {
        echo "hold_port_locks: port $port was still held by another test run $reason: $(describe_holder)"
        echo "hold_port_locks: the processes that have $file open:"
        # Without the lock's descriptor, so that the scan's own commands do not show.
        (exec {lock}>&-; processes_holding "$file")
      } >&2
      exit 1
    fi
    slice=$((allowed - now))
    ((slice > slice_seconds)) && slice=$slice_seconds
    flock -w "$slice" "$lock" && break
  done
  files+=("$file")
  # Held while the next ports are waited for: that wait counts too.
  write_record "$file" $((wait_limit + hold_seconds)) "$*"
done
# This run's record, for the runs that will wait for it (the pid stays the
# command's: exec keeps it).
for file in "${files[@]}"; do write_record "$file" "$hold_seconds" "$*"; done
echo "hold_port_locks: holding port(s) ${ports[*]} for at most $hold_seconds s" >&2
exec "$@"
