#!/usr/bin/env bash
# shuffle_check.sh [-b build folder] [-s "seeds"] [-j jobs] [-o log folder] [program...]
# Checks that no test depends on the tests run before it: runs each test
# program of a built test folder (default build/test, as scripts/test.sh
# builds it) with all its suites in one process, in GoogleTest's shuffled
# order, once per seed (default three). Left out of that process, as CTest
# runs them (tests/CMakeLists.txt writes the list into process_layout.txt):
# the cases that need a process of their own, each run alone; the suites that
# need a fresh one, each run alone in shuffled order; and the suites that start
# the program, which CTest already runs one process per suite or shard.
# Each run has a display server of its own (tests/support/private_display.sh)
# and holds the fixed ports its suites bind (tests/support/hold_port_locks.sh).
# Not part of the test command: it runs every program three times over.
# Prints each failed run with the seed that repeats it, and the failed cases.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/test"
seeds="1 2 3"
jobs=2
out=
while getopts "b:s:j:o:" option; do
  case $option in
    b) build=$(cd "$OPTARG" && pwd) ;;
    s) seeds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
layout="$build/tests/process_layout.txt"
if [[ ! -f $layout ]]; then
  echo "shuffle_check: no $layout: configure and build the tests first (scripts/test.sh)" >&2
  exit 2
fi
field() { sed -n "s/^$1=//p" "$layout"; }
read -r -a own_cases <<< "$(field own_process_cases)"
read -r -a alone_suites <<< "$(field alone_suites)"
read -r -a program_suites <<< "$(field program_suites)"
read -r -a suite_locks <<< "$(field suite_locks)"
export LSAN_OPTIONS="suppressions=$(field lsan_suppressions):print_suppressions=0:intercept_tls_get_addr=0"
# Every run is bounded: a hung process fails its run instead of the check.
run_seconds=${SHUFFLE_CHECK_SECONDS:-1800}

if (($#)); then
  programs=("$@")
else
  mapfile -t programs < <(cd "$build/bin" && ls test_* 2> /dev/null | grep -v '\.' | sort)
fi
out=${out:-$build/shuffle_check}
rm -rf "$out"
mkdir -p "$out"

# run_one <program> <label> <seed or -> <filter>: one process; writes
# <label>.log and, when it fails, <label>.failed with the failed cases.
run_one() {
  local program=$1 label=$2 seed=$3 filter=$4
  local exe="$build/bin/$program" work="$build/test_work/${program#test_}"
  local log="$out/$label.log" order=()
  [[ $seed != - ]] && order=(--gtest_shuffle "--gtest_random_seed=$seed")
  # The fixed ports of the suites this process runs.
  local ports=() suites pair
  suites=$(cd "$work" && "$exe" --gtest_list_tests "--gtest_filter=$filter" 2> /dev/null | sed -n 's/^\([^ ].*\)\.$/\1/p')
  for pair in "${suite_locks[@]}"; do
    if grep -qxF -- "${pair%%:*}" <<< "$suites" && [[ ${pair#*:} =~ _port_([0-9]+)$ ]]; then
      ports+=("${BASH_REMATCH[1]}")
    fi
  done
  local command=(bash "$repo/tests/support/private_display.sh" timeout "$run_seconds" "$exe"
    "--gtest_filter=$filter" "${order[@]}")
  if ((${#ports[@]})); then
    command=(bash "$repo/tests/support/hold_port_locks.sh" "$run_seconds" "${ports[@]}" -- "${command[@]}")
  fi
  (cd "$work" && "${command[@]}") > "$log" 2>&1
  local status=$?
  if ((status)); then
    {
      echo "$program ($label) failed with status $status; repeat with:"
      echo "  cd $work && $exe '--gtest_filter=$filter' ${order[*]}"
      grep -aE '^\[  FAILED  \] [^ ]+$' "$log" | sort -u
      grep -a -m1 -E 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$log"
      ((status == 124)) && echo "  (stopped after $run_seconds s)"
    } > "$out/$label.failed"
  fi
}

# check_program <program>: its shared process under each seed, then what
# runs alone.
check_program() {
  local program=$1 exe="$build/bin/$program" listing suite
  listing=$(cd "$build/test_work/${program#test_}" && "$exe" --gtest_list_tests 2> /dev/null) || {
    echo "$program: listing its cases failed" > "$out/$program.failed"
    return
  }
  local all_suites excluded=() alone=()
  all_suites=$(sed -n 's/^\([^ ].*\)\.$/\1/p' <<< "$listing")
  for suite in "${program_suites[@]}"; do
    grep -qxF -- "$suite" <<< "$all_suites" && excluded+=("$suite.*")
  done
  for suite in "${alone_suites[@]}"; do
    grep -qxF -- "$suite" <<< "$all_suites" && { excluded+=("$suite.*"); alone+=("$suite"); }
  done
  local case own=()
  for case in "${own_cases[@]}"; do
    if grep -qxF -- "${case%%.*}" <<< "$all_suites" &&
       awk -v s="${case%%.*}." -v c="  ${case#*.}" '$0 == s { in_s = 1; next } /^[^ ]/ { in_s = 0 }
         in_s && ($0 == c || index($0, c " ") == 1) { found = 1 } END { exit !found }' <<< "$listing"; then
      excluded+=("$case")
      own+=("$case")
    fi
  done
  local negative=""
  ((${#excluded[@]})) && negative="-$(IFS=:; echo "${excluded[*]}")"
  local seed
  for seed in $seeds; do
    run_one "$program" "$program.seed_$seed" "$seed" "*$negative"
    for suite in "${alone[@]}"; do
      local left_out=()
      for case in "${own[@]}"; do
        [[ ${case%%.*} == "$suite" ]] && left_out+=("$case")
      done
      local filter="$suite.*"
      ((${#left_out[@]})) && filter+="-$(IFS=:; echo "${left_out[*]}")"
      run_one "$program" "$program.$suite.seed_$seed" "$seed" "$filter"
    done
  done
  for case in "${own[@]}"; do
    run_one "$program" "$program.$case" - "$case"
  done
}

started=$SECONDS
running=0
for program in "${programs[@]}"; do
  if [[ ! -x $build/bin/$program ]]; then
    echo "shuffle_check: no program $build/bin/$program" >&2
    exit 2
  fi
  echo "shuffle_check: $program (seeds $seeds)"
  check_program "$program" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

runs=$(find "$out" -name '*.log' | wc -l)
failed=$(find "$out" -name '*.failed' | wc -l)
echo
if ((failed)); then
  cat "$out"/*.failed
  echo
fi
echo "shuffle_check: $((runs - failed)) passed, $failed failed ($((SECONDS - started)) s; logs in $out)"
((failed == 0))
