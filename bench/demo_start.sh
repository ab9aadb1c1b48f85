#!/usr/bin/env bash
# The demo's start: the time from starting the program on a fresh copy of the
# demo project to the show's first frame (the first line of the
# VARELO_TEST_TIME_READOUT file), over several runs, one at a time. Prints
# each run's time and the minimum, median and maximum. The program tests wait
# for this start with a bound of their own (tests/source/demo_project_fixture.h):
# this is where a slower start shows.
#
#   bash bench/demo_start.sh [RUNS] [BUILD]
#
# RUNS defaults to 5; BUILD to build/release (bash scripts/run.sh builds it;
# build/test times the sanitizer build the tests run). Without a display it
# runs under a virtual X server of its own. Each run is bounded: a program
# that shows no frame within 300 s ends the benchmark with a failure.
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"

runs=${1:-5}
build=${2:-$repo/build/release}
[[ $build = /* ]] || build=$repo/$build
program=$build/bin/varelo_drevan_x64
maker=$build/tools/demo_maker
for needed in "$program" "$maker"; do
  [[ -x $needed ]] || { echo "demo_start: no $needed (build the program and demo_maker targets)" >&2; exit 1; }
done
bound_seconds=300

if [[ -z ${DISPLAY:-} ]]; then
  exec bash "$repo/tests/support/private_display.sh" bash "$0" "$runs" "$build"
fi

work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

ASAN_OPTIONS=detect_leaks=0 bash "$repo/scripts/make_demo.sh" --maker "$maker" "$work/demo" > "$work/make_demo.txt" 2>&1 ||
  { cat "$work/make_demo.txt" >&2; exit 1; }
settings=()
while IFS= read -r line; do
  [[ -n $line && $line != '#'* ]] && settings+=("$line")
done < "$work/demo/simulated/devices.env"

times=()
for ((run = 1; run <= runs; ++run)); do
  folder=$work/run
  rm -rf "$folder"
  mkdir -p "$folder"
  cp -r "$work/demo" "$folder/show"
  printf '%s\nProjectsDir=string:%s\nCurrentProject=string:show\n' \
    '[machine\Software\Tavix\software\varelo_drevan]' "$folder" > "$folder/registry.txt"
  readout=$folder/time.txt
  started=$(date +%s%N)
  (cd "$folder" && exec env "${settings[@]}" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    OXEL_REGISTRY_FILE="$folder/registry.txt" OXEL_INSTANCE_LOCK_DIR="$folder" \
    VARELO_TEST_TIME_READOUT="$readout" VARELO_TEST_TRANSFER_BASE_PORT=0 VARELO_TEST_CLUSTER_PORT=0 \
    "$program" -no_splash > "$folder/output.txt" 2>&1) &
  pid=$!
  elapsed_ms=
  while :; do
    if [[ -s $readout ]]; then
      elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
      break
    fi
    kill -0 "$pid" 2> /dev/null || { echo "demo_start: run $run: the program ended before its first frame" >&2; tail -20 "$folder/output.txt" >&2; exit 1; }
    if (( ($(date +%s%N) - started) / 1000000000 >= bound_seconds )); then
      echo "demo_start: run $run: no frame within $bound_seconds s" >&2
      exit 1
    fi
    sleep 0.05
  done
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  pid=
  echo "run $run: first frame after $elapsed_ms ms"
  times+=("$elapsed_ms")
done

mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
echo "demo start ($build, $runs runs): min ${sorted[0]} ms, median ${sorted[$(( runs / 2 ))]} ms, max ${sorted[$(( runs - 1 ))]} ms"
