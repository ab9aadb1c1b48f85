#!/usr/bin/env bash
# Prints the CPU seconds (user + system, the test's own processes and
# everything they start: program copies, display servers, helpers) of each
# CTest entry of a build folder whose name matches a pattern, each run alone,
# costliest first, to see where a test run's CPU goes.
#
#   bash scripts/entry_cpu.sh [build folder] [ctest -R pattern] [parallel entries]
#
# Defaults: build/test, every entry, one at a time. Entries measured side by
# side (the third argument) slow each other a little. Pin it with taskset as
# the test command is pinned; it starts a virtual X server when DISPLAY is unset.
set -euo pipefail
source "$(dirname "$0")/env.sh"

# One entry (called by the list below): "seconds<TAB>result<TAB>name" into
# <work>/<id>.cpu.
if [[ "${1:-}" == --one ]]; then
  name=$2 work=$3 build=$4
  id=$(printf '%s' "$name" | md5sum | cut -c1-16)
  regex=$(ctest_names_regex "$name")
  result=passed
  (cd "$build" && /usr/bin/time -o "$work/$id.time" -f '%U %S' ctest -R "$regex" > "$work/$id.log" 2>&1) ||
    result=failed
  grep -q 'tests passed, 0 tests failed out of 1$' "$work/$id.log" || result=failed
  read -r user system < "$work/$id.time"
  awk -v u="$user" -v s="$system" -v r="$result" -v n="$name" \
    'BEGIN { printf "%.1f\t%s\t%s\n", u + s, r, n }' > "$work/$id.cpu"
  exit 0
fi

build=$(cd "${1:-$repo/build/test}" && pwd)
pattern=${2:-.}
parallel=${3:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/entry_cpu.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$build" && ctest -N -R "$pattern") | sed -n 's/^ *Test *#[0-9]*: //p' > "$work/names"
[[ -s "$work/names" ]] || { echo "no CTest entry matches '$pattern' in $build" >&2; exit 1; }

with_display xargs -a "$work/names" -d '\n' -P "$parallel" -I{} bash "$repo/scripts/entry_cpu.sh" --one {} "$work" "$build"

echo "CPU-seconds  result  entry"
cat "$work"/*.cpu | sort -t$'\t' -k1,1 -g -r | awk -F'\t' '{ total += $1; printf "%11s  %-6s  %s\n", $1, $2, $3 }
  END { printf "%11.1f          total\n", total }'
