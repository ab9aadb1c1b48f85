#!/usr/bin/env bash
# hold_port_locks.sh <seconds> <port>... -- <command...>
# Runs a command that binds fixed ports while holding, for each port, a lock
# that every test run on this machine shares (a file per port in TMPDIR, or
# /tmp: outside any build folder). CTest's resource locks order the tests of
# one run; this lock also keeps two runs side by side (two clones, two build
# folders) off one port. The locks are the command's open files: they go when
# it and every process it started have ended. The wait for a port another run
# holds is bounded by <seconds>; then the script gives up, saying which port.
set -u
if (($# < 3)); then
  echo "usage: hold_port_locks.sh <seconds> <port>... -- <command...>" >&2
  exit 2
fi
wait_seconds=$1
shift
ports=()
while (($#)) && [[ $1 != -- ]]; do
  ports+=("$1")
  shift
done
shift
folder=${TMPDIR:-/tmp}
# Always in increasing order, so two runs that want the same ports never each
# hold one the other waits for.
mapfile -t ports < <(printf '%s\n' "${ports[@]}" | sort -nu)
for port in "${ports[@]}"; do
  exec {lock}>> "$folder/oxel_test_port_$port.lock"
  if ! flock -n "$lock"; then
    echo "hold_port_locks: port $port is held by another test run; waiting up to $wait_seconds s" >&2
    if ! flock -w "$wait_seconds" "$lock"; then
      echo "hold_port_locks: port $port was still held by another test run after $wait_seconds s" >&2
      exit 1
    fi
  fi
done
exec "$@"
