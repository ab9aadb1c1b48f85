#!/usr/bin/env bash
# Checks hold_port_locks.sh: a port another run holds is waited for, within
# the bound, then given up with the port named; a free one is held for as long
# as the command runs and its status is the script's. The lock files go to a
# folder of the check's own (TMPDIR).
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2> /dev/null; rm -rf "$work"' EXIT
export TMPDIR=$work
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Another run holds port 6454 until the file "release" appears.
flock "$work/oxel_test_port_6454.lock" \
  bash -c 'touch "$0/held"; for _ in $(seq 600); do [[ -e $0/release ]] && exit 0; sleep 0.1; done' "$work" &
holder=$!
for _ in $(seq 100); do
  [[ -e $work/held ]] && break
  sleep 0.1
done
[[ -e $work/held ]] || fail "the other run's lock was not taken"

started=$SECONDS
bash "$here/hold_port_locks.sh" 1 25100 6454 -- true 2> "$work/err"
status=$?
((status == 1)) || fail "a held port gave status $status"
((SECONDS - started <= 5)) || fail "waited $((SECONDS - started)) s for a 1 s bound"
grep -qF "port 6454 was still held by another test run after 1 s" "$work/err" ||
  fail "no message naming the held port: $(cat "$work/err")"

# Released while the script waits: the command runs.
(sleep 1; touch "$work/release") &
bash "$here/hold_port_locks.sh" 30 6454 -- bash -c 'exit 4' 2> "$work/err"
status=$?
((status == 4)) || fail "the command's status 4 came back as $status: $(cat "$work/err")"
grep -qF "port 6454 is held by another test run; waiting up to 30 s" "$work/err" ||
  fail "no message that the script waits: $(cat "$work/err")"
wait "$holder"
holder=

# Held by the command while it runs, for every port it names.
bash "$here/hold_port_locks.sh" 5 25100 6454 -- bash -c '
  for port in 6454 25100; do
    flock -n "$TMPDIR/oxel_test_port_$port.lock" true && exit 10
  done
  exit 0' 2> "$work/err"
status=$?
((status == 0)) || fail "a port was not held while the command ran (status $status): $(cat "$work/err")"
flock -n "$work/oxel_test_port_6454.lock" true || fail "the lock outlived the command"

if ((failures)); then
  echo "$failures check(s) of hold_port_locks.sh failed"
  exit 1
fi
echo "hold_port_locks.sh: every check passed"
