#!/usr/bin/env bash
# Checks scripts/stress_check.sh on a small CTest folder of its own: it runs
# each entry the number of times asked for and names the one that failed; it
# leaves disabled entries out of the runs it expects; it hands the calendar
# start to the tests; it refuses what it cannot do, saying why; and with -y it
# runs each entry under faketime (a stand-in here, earlier in PATH) with an
# offset that puts the clock seconds before a new year's turn.
set -u
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/stress_check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

build="$work/build"
mkdir -p "$build" "$work/bin"
cat > "$build/CTestTestfile.cmake" << EOF
add_test([=[ok]=] "/bin/sh" "-c" "echo run >> $work/ok.runs")
add_test([=[bad]=] "/bin/false")
add_test([=[calendar]=] "/bin/sh" "-c" "test \"\$OXEL_TEST_CALENDAR_START\" = 123.5")
add_test([=[off]=] "/bin/true")
set_tests_properties([=[off]=] PROPERTIES DISABLED TRUE)
EOF
echo "OXEL_SANITIZE:BOOL=OFF" > "$build/CMakeCache.txt"

# The runs keep to a core this test may use (a CI run may be held to two).
core=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')

# check <name> <expected status> <text the output holds> <stress_check arguments...>:
# leaves the script's output in $output.
check() {
  local name=$1 expected=$2 text=$3
  shift 3
  local status
  output=$(bash "$script" -b "$build" -p "$core,$core" -q -o "$work/logs.$name" "$@" 2>&1)
  status=$?
  ((status == expected)) || fail "$name: status $status, not $expected: $output"
  [[ $output == *"$text"* ]] || fail "$name: no \"$text\" in: $output"
}

check passing 0 "Every run of the 1 entries passed (3 results)" -n 3 '^(ok|off)$'
runs=$(wc -l < "$work/ok.runs" 2> /dev/null || echo 0)
((runs == 3)) || fail "the passing entry ran $runs times, not 3"
check failing 1 "1 bad" -n 3 '^(ok|bad)$'
! grep -qE '^ *[0-9]+ ok$' <<< "$output" || fail "the passing entry is named as failed: $output"
check calendar 0 "passed (2 results)" -n 2 -c 123.5 '^calendar$'
check calendar_missing 1 "1 calendar" -n 2 '^calendar$'
check nothing_matches 2 "no entry" '^nothing$'
check both_clocks 2 "give one" -c 1 -y 1 '^ok$'
check no_build 2 "holds no built tests" -b "$work" '^ok$'

# -y: a stand-in faketime keeps its option and the time it ran, then runs the command.
cat > "$work/bin/faketime" << EOF
#!/bin/sh
echo "\$2 \$(date +%s) \$FAKETIME_DONT_FAKE_MONOTONIC" >> "$work/faketime.calls"
shift 2
exec "\$@"
EOF
chmod +x "$work/bin/faketime"
PATH="$work/bin:$PATH" check faked 0 "passed (2 results)" -n 2 -y 30 '^ok$'
calls=$(wc -l < "$work/faketime.calls" 2> /dev/null || echo 0)
((calls == 2)) || fail "faketime ran $calls times, not once per run"
while read -r offset now monotonic; do
  [[ $monotonic == 1 ]] || fail "the monotonic clock is faked too"
  seconds=${offset%s}
  faked=$(( now + seconds ))
  # The faked clock stands in a year's last minute and 30 s later in the
  # next year's first, whatever the system's date (the stand-in ran less than
  # 30 s after the offset was taken).
  before=$(date -u -d "@$faked" +%m%d%H%M)
  after=$(date -u -d "@$(( faked + 30 ))" +%m%d%H%M)
  [[ $before == 12312359 && $after == 01010000 ]] ||
    fail "offset $offset puts the clock at $(date -u -d "@$faked"), not 30 s before a new year"
done < "$work/faketime.calls"
# A run that never gets to CTest leaves no result: that is no pass.
printf '#!/bin/sh\nexit 0\n' > "$work/bin/faketime"
PATH="$work/bin:$PATH" check faked_run_never_started 1 "Only 0 results of the 2 runs" -n 2 -y 30 '^ok$'
echo "OXEL_SANITIZE:BOOL=ON" > "$build/CMakeCache.txt"
PATH="$work/bin:$PATH" check sanitizers 2 "needs a build without sanitizers" -y 5 '^ok$'

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "stress_check: every check passed"
