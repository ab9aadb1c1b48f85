#!/usr/bin/env bash
# Checks scripts/entry_cpu.sh on a small CTest project of its own: every
# entry is measured alone, costliest first, a failing entry is marked so, the
# total is the sum, names with the pattern's special characters are found
# exactly, and a pattern that matches nothing is an error.
set -u
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/entry_cpu.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/project"
cat > "$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(entry_cpu_check NONE)
enable_testing()
add_test(NAME burn COMMAND sh -c "i=0; while [ $i -lt 400000 ]; do i=$((i+1)); done")
add_test(NAME idle COMMAND true)
add_test(NAME idle.again COMMAND true)
add_test(NAME "fails/a,b" COMMAND false)
CMAKE
cmake -S "$work/project" -B "$work/build" > "$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  exit 1
}

bash "$script" "$work/build" . 2 > "$work/out" 2>&1
status=$?
((status == 0)) || fail "status $status: $(cat "$work/out")"
entries=$(awk 'NR > 1 && $3 != "" { print $3 }' "$work/out" | grep -v '^$')
[[ $(sed -n 2p "$work/out" | awk '{ print $3 }') == burn ]] ||
  fail "the busy entry is not first: $(cat "$work/out")"
[[ $(echo "$entries" | sort | paste -sd' ') == "burn fails/a,b idle idle.again" ]] ||
  fail "not each entry once: $entries"
grep -qE '^ *[0-9.]+ +failed +fails/a,b$' "$work/out" || fail "the failing entry is not marked: $(cat "$work/out")"
grep -qE '^ *[0-9.]+ +passed +idle$' "$work/out" || fail "a passing entry is not marked: $(cat "$work/out")"
awk 'NR > 1 && $3 != "" { sum += $1 } $2 == "total" { total = $1 }
  END { exit !(total > 0 && total - sum < 0.25 && sum - total < 0.25) }' "$work/out" ||
  fail "the total is not the entries' sum: $(cat "$work/out")"

# "idle" as a pattern finds both idle entries; the exact name alone, one.
bash "$script" "$work/build" '^idle$' > "$work/one" 2>&1
[[ $(grep -c 'passed' "$work/one") == 1 ]] || fail "an exact pattern measured other entries: $(cat "$work/one")"

bash "$script" "$work/build" 'no_such_entry' > "$work/none" 2>&1
status=$?
((status != 0)) || fail "a pattern matching nothing succeeded"
grep -qF "no CTest entry matches 'no_such_entry'" "$work/none" || fail "no message for an empty match: $(cat "$work/none")"

((failures == 0)) && echo "entry_cpu checks passed"
((failures == 0))
