#!/usr/bin/env bash
# Sets up the machine, builds everything with sanitizers and runs every test with CTest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$repo/scripts/setup.sh"

build="$repo/build/test"
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DOXEL_SANITIZE=ON -DOXEL_BUILD_TESTS=ON -DOXEL_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"
ccache --show-stats 2>/dev/null | grep -Ei 'hit|miss' | head -4 || true

cd "$build"
# A failed case runs once more: the leak checker's thread stop crashes now and
# then at the exit of GL processes; a real failure fails both runs.
with_display ctest --output-on-failure --repeat until-pass:2 -j "$jobs" "$@"
