#!/usr/bin/env bash
# stress_check.sh [-b build folder] [-n runs] [-p "core pairs"] [-q] [-c calendar start | -y seconds]
#                 [-o log folder] [ctest -R pattern]
# Finds the tests that depend on the machine's load or the wall clock before
# they fail in CI: runs each CTest entry of a built test folder (default
# build/test) N times (default 20), as a busy CI machine runs them: the
# entries are spread over pairs of cores (default the cores it may use, in
# pairs, the first left free), and each pair runs four entries at a time
# (CTest's --repeat until-fail) beside a busy loop on its first core (-q:
# none).
#   -c S  the test programs' calendar starts at S (seconds since the epoch,
#         OXEL_TEST_CALENDAR_START): 1830297599.7 runs every entry across a
#         second's, a minute's, a day's and a year's turn. The copies of the
#         program that they start keep the system's clock.
#   -y K  every process of an entry's run, the program copies too, reads a
#         wall clock that starts K seconds before the next new year
#         (libfaketime, one offset for all of them; the monotonic clock, on
#         which the tests' waits are bounded, stays the system's). Each entry
#         runs alone N times in turn, four entries at a time per pair. Needs a
#         build without sanitizers: their runtime and libfaketime both wrap the
#         clock calls, and AddressSanitizer's start fails under libfaketime.
# Not part of the test command. Prints each entry that failed and the log
# that holds its output.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/env.sh"
build="$repo/build/test"
runs=20
pairs=
calendar_start=
before_new_year=
out=
busy_loop=1
while getopts "b:n:p:qc:y:o:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    n) runs=$OPTARG ;;
    p) pairs=$OPTARG ;;
    q) busy_loop=0 ;;
    c) calendar_start=$OPTARG ;;
    y) before_new_year=$OPTARG ;;
    o) out=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
pattern=${1:-.}
if [[ ! -f $build/CTestTestfile.cmake ]]; then
  echo "stress_check: $build holds no built tests (scripts/test.sh builds build/test)" >&2
  exit 2
fi
if [[ -n $calendar_start && -n $before_new_year ]]; then
  echo "stress_check: -c and -y each set the clock: give one" >&2
  exit 2
fi
if [[ -n $before_new_year ]]; then
  if grep -Eq '^OXEL_(SANITIZE|TSAN):BOOL=ON' "$build/CMakeCache.txt"; then
    echo "stress_check: -y needs a build without sanitizers ($build has them)" >&2
    exit 2
  fi
  if ! command -v faketime > /dev/null; then
    echo "stress_check: -y needs faketime (apt-get install faketime)" >&2
    exit 2
  fi
fi
if [[ -z $pairs ]]; then
  # The cores this script may use, the first left free when there are three
  # or more.
  read -r -a cores <<< "$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
  ((${#cores[@]} >= 3)) && cores=("${cores[@]:1}")
  ((${#cores[@]} % 2)) && cores+=("${cores[-1]}")
  pairs=$(for ((i = 0; i < ${#cores[@]}; i += 2)); do printf '%d,%d ' "${cores[i]}" "${cores[i + 1]}"; done)
fi
read -r -a pair_list <<< "$pairs"
out=${out:-$(mktemp -d /tmp/stress_check.XXXXXX)}
mkdir -p "$out"

# The entries that match, the disabled ones left out (CTest reports them
# once, however many runs are asked for).
mapfile -t names < <(cd "$build" && ctest -N -R "$pattern" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    if not properties.get("DISABLED"):
        print(test["name"])')
if ((${#names[@]} == 0)); then
  echo "stress_check: no entry of $build matches '$pattern'" >&2
  exit 2
fi
# Longest first onto the least loaded pair, by the times CTest kept of the
# last runs (CTestCostData.txt); an entry without one counts 10 s.
mapfile -t groups < <(
  printf '%s\n' "${names[@]}" | awk -v n=${#pair_list[@]} -v costs="$build/Testing/Temporary/CTestCostData.txt" '
    BEGIN { while ((getline line < costs) > 0) { split(line, f, " "); if (f[3] != "") cost[f[1]] = f[3] } }
    { name[NR] = $0; c[NR] = ($0 in cost) ? cost[$0] : 10 }
    END {
      for (i = 1; i <= NR; i++) order[i] = i
      for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
        if (c[order[j]] > c[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
      for (i = 1; i <= NR; i++) {
        best = 0
        for (g = 1; g < n; g++) if (load[g] < load[best]) best = g
        load[best] += c[order[i]]; member[best] = member[best] name[order[i]] "\n"
      }
      for (g = 0; g < n; g++) { printf "%s", member[g]; print "--" }
    }')

busy=()
trap 'for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null; done' EXIT

# One entry, N runs in turn, each under libfaketime with the clock set to K
# seconds before the new year that follows the system's clock.
run_entry_before_new_year() {
  local name=$1 log=$2 regex offset year_start
  regex=$(ctest_names_regex "$name")
  for ((run = 1; run <= runs; run++)); do
    year_start=$(date -u -d "$(( $(date -u +%Y) + 1 ))-01-01 00:00:00" +%s)
    offset=$(( year_start - before_new_year - $(date +%s) ))
    # Later than K seconds before the year's turn, the offset is negative.
    if ((offset < 0)); then offset="-$(( -offset ))s"; else offset="+${offset}s"; fi
    { echo "=== run $run of $name, clock $before_new_year s before a new year"
      (cd "$build" && FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$offset" \
        ctest --output-on-failure -R "$regex") 2>&1; } >> "$log"
  done
}
export -f run_entry_before_new_year ctest_names_regex
export build runs before_new_year

group=0
members=()
launch_group() {
  local cores=${pair_list[$group]} log="$out/group$group.log"
  printf '%s\n' "${members[@]}" > "$out/group$group.entries"
  if ((busy_loop)); then
    taskset -c "${cores%%,*}" bash -c 'while :; do :; done' &
    busy+=($!)
  fi
  if [[ -n $before_new_year ]]; then
    local i=0 list="$out/group$group.runs"
    : > "$list"
    for name in "${members[@]}"; do
      printf '%s\0%s\0' "$name" "$out/group$group.$((i++)).log" >> "$list"
    done
    # The list is a file: the offline wrapper does not hand its standard input on.
    taskset -c "$cores" bash -c 'source "$0/scripts/env.sh"; offline_with_display \
        xargs -r -0 -n 2 -P 4 -a "$1" bash -c "run_entry_before_new_year \"\$1\" \"\$2\"" _' \
      "$repo" "$list" > "$log" 2>&1 &
  else
    (cd "$build" && OXEL_TEST_CALENDAR_START=$calendar_start taskset -c "$cores" \
      bash -c 'source "$0/scripts/env.sh"; offline_with_display ctest --output-on-failure -j 4 \
        --repeat until-fail:"$1" -R "$2"' "$repo" "$runs" "$(ctest_names_regex "${members[@]}")" \
      > "$log" 2>&1) &
  fi
  echo "group $group: ${#members[@]} entries on cores $cores, log $log"
  group=$((group + 1))
  members=()
}
for line in "${groups[@]}"; do
  if [[ $line == -- ]]; then
    ((${#members[@]})) && launch_group
  else
    members+=("$line")
  fi
done
# Waits for the groups, not for the busy loops.
for job in $(jobs -p); do
  printf '%s\n' "${busy[@]}" | grep -qx "$job" || wait "$job"
done

result_lines() { cat "$out"/group*.log 2> /dev/null | grep -E '^ *([0-9]+/[0-9]+ )?Test +#[0-9]+: '; }
entry_of_line() { sed -E 's/^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: ([^ ]+) .*/\2/'; }
results=$(result_lines | grep -vc 'Not Run (Disabled)')
expected=$(( ${#names[@]} * runs ))
failed=$(result_lines | grep -vE 'Passed|Not Run \(Disabled\)' | entry_of_line | sort | uniq -c)
if [[ -n $failed ]]; then
  echo "Failed (runs, entry); the logs in $out hold their output:"
  echo "$failed"
  exit 1
fi
if ((results < expected)); then
  echo "Only $results results of the $expected runs asked for are in the logs in $out: a run did not start or end"
  exit 1
fi
echo "Every run of the ${#names[@]} entries passed ($results results); logs in $out"
