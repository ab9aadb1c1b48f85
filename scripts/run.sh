#!/usr/bin/env bash
# Sets up the machine, builds the program optimised and starts it (under a virtual
# X server when there is no display). Arguments go to the program.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$repo/scripts/setup.sh"

build="$repo/build/release"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DOXEL_SANITIZE=OFF -DOXEL_BUILD_TESTS=OFF -DOXEL_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

with_display "$build/bin/varelo_drevan_x64" "$@"
