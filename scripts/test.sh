#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and -Werror, runs every test with CTest, then builds
# and runs the threaded tests under ThreadSanitizer. Ends with the CPU time the
# builds and the test runs took. Arguments go to the main run's ctest.
set -euo pipefail
source "$(dirname "$0")/env.sh"

# CPU seconds (user and system) of every finished child process of this script,
# their own children included.
ticks=$(getconf CLK_TCK)
cpu_user() { local f; read -r -a f < /proc/$$/stat; echo $(( f[15] * 100 / ticks )); }
cpu_sys() { local f; read -r -a f < /proc/$$/stat; echo $(( f[16] * 100 / ticks )); }
minutes() { printf '%d.%d' $(( $1 / 6000 )) $(( $1 % 6000 / 600 )); }
declare -A user_at sys_at
mark() { user_at[$1]=$(cpu_user); sys_at[$1]=$(cpu_sys); }
report_cpu() {
  local label=$1 from=$2 to=$3
  local u=$(( user_at[$to] - user_at[$from] )) s=$(( sys_at[$to] - sys_at[$from] ))
  printf '  %-26s %6s CPU-minutes (%s user, %s system)\n' \
    "$label" "$(minutes $(( u + s )))" "$(minutes $u)" "$(minutes $s)"
}
mark start
started_at=$(date +%s)

bash "$repo/scripts/setup.sh"

build="$repo/build/test"
tsan_build="$repo/build/tsan"
# The sanitizer builds use clang 16 from Debian's packages: it compiles the
# instrumented sources in about 60 % of GCC's time, and its programs link the
# sanitizer runtime statically, so each of the hundreds of test processes
# starts and ends in about half the time. They carry no debug information
# (a tenth of the compile time): a sanitizer's report still names the
# functions of its stack, and a build folder of one's own with -g gives the
# lines.
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0"
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache -DOXEL_WERROR=ON)
# The benchmarks are built by the program's run command (scripts/run.sh), in
# the build they measure; the test build leaves them out.
cmake -S "$repo" -B "$build" "${common[@]}" \
  -DOXEL_SANITIZE=ON -DOXEL_BUILD_TESTS=ON -DOXEL_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
mark built
# The threaded tests wait on each other's threads rather than compute: the
# thread-sanitizer build compiles every area without optimisation, in two
# thirds of the time, and its tests take the same CPU time.
cmake -S "$repo" -B "$tsan_build" "${common[@]}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" \
  -DOXEL_SANITIZE=OFF -DOXEL_TSAN=ON -DOXEL_BUILD_TESTS=ON -DOXEL_BUILD_BENCH=OFF
cmake --build "$tsan_build" -j "$jobs" --target test_threaded
mark tsan_built
ccache --show-stats 2>/dev/null | grep -Ei 'hit|miss' | head -4 || true

# The leak checker's thread stop crashes now and then at the exit of processes
# that drew through GL (the driver's threads) after every case passed. A test
# whose output shows that crash and no failed case runs once more; every other
# failure stands, and so does a crash that comes again. The command names each
# test that passed only when run again.
crash_pattern='LeakSanitizer has encountered a fatal error|Tracer caught signal'
retried_passes=()
status=0
# The copies of the program that the program suites start spend much of their
# time resting between loop turns and waiting on the X server: with one test
# per core the cores stay about a third idle, so one more test runs beside them.
test_jobs=$((jobs + 1))
cd "$build"
# The tests run offline: no packet leaves the machine (see offline in env.sh).
offline_with_display ctest --output-on-failure -j "$test_jobs" "$@" || status=$?
if ((status)) && [[ -s Testing/Temporary/LastTestsFailed.log ]]; then
  mapfile -t failed < <(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log)
  # Only a test none of whose cases failed counts as the leak checker's crash.
  mapfile -t crashed < <(awk -v pattern="$crash_pattern" '
    function close_test() { if (name != "" && crash && !failed_case) print name }
    /^[0-9]+\/[0-9]+ Test: / { close_test(); name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); crash = 0; failed_case = 0 }
    /^\[  FAILED  \]/ { failed_case = 1 }
    $0 ~ pattern { crash = 1 }
    END { close_test() }' Testing/Temporary/LastTest.log | sort -u)
  retry=()
  other=0
  for name in "${failed[@]}"; do
    if printf '%s\n' "${crashed[@]}" | grep -qxF -- "$name"; then
      retry+=("$name")
    else
      other=1
    fi
  done
  if ((${#retry[@]})); then
    echo "Running again the ${#retry[@]} test(s) that ended in the leak checker's crash:"
    # CTest leaves the last list of failures in place when a run passes.
    rm -f Testing/Temporary/LastTestsFailed.log
    offline_with_display ctest --output-on-failure -R "$(ctest_names_regex "${retry[@]}")" || true
    mapfile -t still < <(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log 2>/dev/null || true)
    for name in "${retry[@]}"; do
      if printf '%s\n' "${still[@]}" | grep -qxF -- "$name"; then
        other=1
      else
        retried_passes+=("$name")
      fi
    done
  fi
  status=$other
fi
mark tested

tsan_status=0
cd "$tsan_build"
offline_with_display ctest --output-on-failure -j "$jobs" || tsan_status=1
mark tsan_tested

echo
echo "CPU time:"
report_cpu "build (ASan+UBSan)" start built
report_cpu "build (ThreadSanitizer)" built tsan_built
report_cpu "tests (ASan+UBSan)" tsan_built tested
report_cpu "tests (ThreadSanitizer)" tested tsan_tested
report_cpu "whole command" start tsan_tested
wall=$(( $(date +%s) - started_at ))
printf '  %-26s %3d min %02d s\n' "wall time" $(( wall / 60 )) $(( wall % 60 ))
if ((${#retried_passes[@]})); then
  echo "Passed only when run again (the leak checker's crash at exit):"
  printf '  %s\n' "${retried_passes[@]}"
fi
((status == 0 && tsan_status == 0))
