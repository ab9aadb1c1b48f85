#!/usr/bin/env bash
# Checks the tests cmake/gtest_suites.cmake writes for a suite that holds a
# fixed port: run by CTest while another run holds the port for longer than
# the test's own time (but within the time that run stated), the test waits
# and passes, its own time counted from when it holds the port; and a test
# that then runs past its own time is still stopped. The lock files go to a
# folder of the check's own (TMPDIR).
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2> /dev/null; rm -rf "$work"' EXIT
export TMPDIR=$work
# The lock folder of a run in a network namespace of its own would hide the
# other run's hold below.
unset OXEL_TEST_PORT_LOCK_DIR
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A test program of one suite on port 6454 whose one case takes
# CASE_SECONDS (1 unless set).
cat > "$work/fake_tests" << 'EOF'
#!/usr/bin/env bash
if [[ ${1:-} == --gtest_list_tests ]]; then
  printf 'locked_suite.\n  one_case\n'
  exit 0
fi
sleep "${CASE_SECONDS:-1}"
EOF
chmod +x "$work/fake_tests"
cmake -D "OXEL_EXE=$work/fake_tests" -D OXEL_PREFIX=fake -D "OXEL_WORK=$work" -D OXEL_CASE_TIMEOUT=4 \
  -D OXEL_MAX_TIMEOUT=900 -D OXEL_SUITE_LOCKS=locked_suite:udp_port_6454 \
  -D "OXEL_PORT_LOCK_RUNNER=$here/hold_port_locks.sh" -D OXEL_PORT_WAIT_LIMIT=60 \
  -D "OXEL_SUITES_FILE=$work/suites.cmake" -P "$repo/cmake/gtest_suites.cmake" ||
  fail "the suites file was not written"
echo 'include(suites.cmake)' > "$work/CTestTestfile.cmake"

# Another run holds the port for 10 s, having stated 30: more than twice the
# test's own 4 s.
bash "$here/hold_port_locks.sh" 30 6454 -- bash -c 'touch "$0/held"; sleep 10' "$work" 2> /dev/null &
holder=$!
for _ in $(seq 100); do
  [[ -e $work/held ]] && break
  sleep 0.1
done
[[ -e $work/held ]] || fail "the other run's lock was not taken"
(cd "$work" && ctest -V) > "$work/waited.txt" 2>&1 ||
  fail "the test did not outwait the other run: $(cat "$work/waited.txt")"
grep -qF "port 6454 is held by another test run, waiting" "$work/waited.txt" ||
  fail "the test did not wait: $(cat "$work/waited.txt")"
wait "$holder"
holder=

# Its own time still holds once it has the port.
(cd "$work" && CASE_SECONDS=20 ctest) > "$work/slow.txt" 2>&1 && fail "a case past its own time passed"
grep -qF "Timeout" "$work/slow.txt" || fail "a case past its own time was not stopped: $(cat "$work/slow.txt")"

if ((failures)); then
  echo "$failures check(s) of the port-locked tests' time-outs failed"
  exit 1
fi
echo "port_lock_timeouts: every check passed"
