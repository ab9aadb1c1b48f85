#!/usr/bin/env bash
# Checks hold_port_locks.sh: a port another run holds is waited for as long
# as that run stated it may use it (or the waiter's own time when it stated
# nothing), within the wait limit, then given up naming the port and the
# holder; a free one is held for as long as the command runs, with a record of
# who holds it, and its status is the script's. The lock files go to a folder
# of the check's own (TMPDIR), or to the run's own (OXEL_TEST_PORT_LOCK_DIR).
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2> /dev/null; rm -rf "$work"' EXIT
export TMPDIR=$work
# Set by a run in a network namespace of its own; the cases below name it.
unset OXEL_TEST_PORT_LOCK_DIR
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
grep -qF "port 6454 is held by another test run, waiting" "$work/err" ||
  fail "no message that the script waits: $(cat "$work/err")"
wait "$holder"
holder=

# Held by the command while it runs, for every port it names, with the
# command's pid and stated time in each lock file; said once all are held.
bash "$here/hold_port_locks.sh" 5 25100 6454 -- bash -c '
  for port in 6454 25100; do
    flock -n "$TMPDIR/oxel_test_port_$port.lock" true && exit 10
    grep -qx "pid $$" "$TMPDIR/oxel_test_port_$port.lock" || exit 11
    grep -qx "seconds 5" "$TMPDIR/oxel_test_port_$port.lock" || exit 12
  done
  exit 0' 2> "$work/err"
status=$?
((status == 0)) || fail "a port was not held, or held without its record, while the command ran (status $status): $(cat "$work/err")"
flock -n "$work/oxel_test_port_6454.lock" true || fail "the lock outlived the command"
grep -qx "hold_port_locks: holding port(s) 6454 25100 for at most 5 s" "$work/err" ||
  fail "no line saying the ports are held: $(cat "$work/err")"

# Another run that stated 30 s holds the port for 4 s: a waiter whose own
# time is 1 s waits for it instead of giving up after 1 s.
bash "$here/hold_port_locks.sh" 30 6454 -- bash -c 'touch "$0/held2"; sleep 4' "$work" 2> /dev/null &
holder=$!
for _ in $(seq 100); do
  [[ -e $work/held2 ]] && break
  sleep 0.1
done
started=$SECONDS
bash "$here/hold_port_locks.sh" 1 6454 -- true 2> "$work/err"
status=$?
((status == 0)) || fail "the waiter gave up on a run within its stated time (status $status): $(cat "$work/err")"
((SECONDS - started >= 2)) || fail "the waiter did not wait for the holder ($((SECONDS - started)) s)"
grep -qF "pid $holder since" "$work/err" || fail "the wait does not name the holder: $(cat "$work/err")"
wait "$holder"
holder=

# A holder past the time it stated (its record says it began 200 s ago, for
# at most 10 s): the waiter gives up at once, naming it and its processes.
flock "$work/oxel_test_port_6454.lock" bash -c '
  printf "pid %s\nsince %s\nseconds 10\nfolder /far/build\ncommand overstaying_test --x\n" "$$" $((EPOCHSECONDS - 200)) \
    > "$0/oxel_test_port_6454.lock"
  touch "$0/held3"
  for _ in $(seq 600); do [[ -e $0/release3 ]] && exit 0; sleep 0.1; done' "$work" &
holder=$!
for _ in $(seq 100); do
  [[ -e $work/held3 ]] && break
  sleep 0.1
done
started=$SECONDS
bash "$here/hold_port_locks.sh" 100 6454 -- true 2> "$work/err"
status=$?
((status == 1)) || fail "an overstaying holder gave status $status"
((SECONDS - started <= 10)) || fail "waited $((SECONDS - started)) s for a holder already past its time"
grep -qF "port 6454 was still held by another test run past the time it stated" "$work/err" ||
  fail "no message that the holder overstayed: $(cat "$work/err")"
grep -qF "in /far/build: overstaying_test --x" "$work/err" || fail "the holder's record is not named: $(cat "$work/err")"
grep -qF "  pid $holder: flock " "$work/err" || fail "the holder's processes are not named: $(cat "$work/err")"

# The same holder stating a long time, and a waiter with a wait limit of 2 s.
printf "pid 1\nsince %s\nseconds 900\nfolder /far/build\ncommand long_test\n" "$EPOCHSECONDS" \
  > "$work/oxel_test_port_6454.lock"
started=$SECONDS
bash "$here/hold_port_locks.sh" --wait-limit 2 100 6454 -- true 2> "$work/err"
status=$?
((status == 1)) || fail "a wait past the limit gave status $status"
((SECONDS - started <= 10)) || fail "waited $((SECONDS - started)) s for a limit of 2 s"
grep -qF "after waiting the limit of 2 s: pid 1 since" "$work/err" ||
  fail "no message naming the limit and the holder: $(cat "$work/err")"

# A run whose network namespace is its own locks in its own folder: the port
# the holder above still holds in the machine's folder is not waited for.
mkdir "$work/own"
started=$SECONDS
OXEL_TEST_PORT_LOCK_DIR=$work/own bash "$here/hold_port_locks.sh" 100 6454 -- bash -c '
  flock -n "$0/own/oxel_test_port_6454.lock" true && exit 10
  grep -qx "pid $$" "$0/own/oxel_test_port_6454.lock" || exit 11' "$work" 2> "$work/err"
status=$?
((status == 0)) || fail "the run's own folder was not the one locked (status $status): $(cat "$work/err")"
((SECONDS - started <= 5)) || fail "a run with its own folder waited $((SECONDS - started)) s for the machine's holder"
grep -qF "is held by another test run" "$work/err" && fail "a run with its own folder waited: $(cat "$work/err")"
touch "$work/release3"
wait "$holder"
holder=

if ((failures)); then
  echo "$failures check(s) of hold_port_locks.sh failed"
  exit 1
fi
echo "hold_port_locks.sh: every check passed"
