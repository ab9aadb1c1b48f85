#!/usr/bin/env bash
# Measures what CI pays for the test command: clones the checkout's committed
# state into a temporary folder (with ../shared beside it, as CI has), runs
# scripts/test.sh there with the compiler cache off on two cores, then prints
# the CPU minutes per phase and the wall time (as the test command prints
# them), the load average at the start and at the end (a busy machine
# inflates the figures), and the CPU minutes per thousand
# lines of product code (every C and C++ source and header outside tests/,
# bench/ and build/).
#
#   bash scripts/ci_cost.sh [cores]      # cores for taskset, default 0,1
#
# CI_COST_LOG=<file> keeps a copy of the test command's whole output there (to
# see which tests ran last on the two cores, say).
#
# Run it on a quiet machine: other work on the same cores inflates the figures.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:-0,1}
shared=$(cd "$repo/../shared" 2>/dev/null && pwd || true)

work=$(mktemp -d "${TMPDIR:-/tmp}/ci_cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/clone"
[[ -n "$shared" ]] && ln -s "$shared" "$work/shared"

product_lines=$(cd "$work/clone" && git ls-files -- '*.cpp' '*.h' '*.c' '*.hpp' \
  ':!:tests/*' ':!:bench/*' | xargs cat | wc -l)

log="$work/test.log"
status=0
# The 1, 5 and 15 minute load averages of the whole machine.
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
load_at_start=$(load_average)
(cd "$work/clone" && CCACHE_DISABLE=1 taskset -c "$cores" bash scripts/test.sh) > "$log" 2>&1 || status=$?
load_at_end=$(load_average)

[[ -n "${CI_COST_LOG:-}" ]] && cp "$log" "$CI_COST_LOG"
echo "Fresh clone, compiler cache off, cores $cores:"
sed -n '/^CPU time:/,$p' "$log"
whole=$(awk '/whole command/ { print $3 }' "$log")
awk -v cpu="$whole" -v lines="$product_lines" 'BEGIN {
  printf "  product code                %.1f thousand lines\n", lines / 1000
  printf "  rate                        %.3f CPU-minutes per thousand lines\n", cpu / (lines / 1000)
}'
printf '  %-26s %s (1, 5, 15 min)\n' "load average at start" "$load_at_start" "load average at end" "$load_at_end"
if ((status)); then
  echo "The test command failed (exit $status); its output's end:"
  tail -40 "$log"
fi
exit "$status"
