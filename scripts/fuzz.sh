#!/usr/bin/env bash
# Searches for new inputs of one fuzz entry point: scripts/fuzz.sh NAME SECONDS
# NAME is the entry point tests/fuzz/NAME_fuzz.cpp. Builds its libFuzzer variant
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz,
# then runs it for SECONDS on one core over a copy of tests/fuzz/corpus/NAME made
# outside the checkout. The checkout is never written to: new inputs and crash
# reproducers stay in the printed folder, to be merged into the corpus by hand.
# FUZZ_JOBS sets the build's parallel jobs (default 2); extra arguments after
# SECONDS go to libFuzzer as they stand (for example -max_len=4096).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
source "$here/env.sh"

if (($# < 2)); then
  echo "usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options...]" >&2
  echo "entry points:" $(cd "$repo/tests/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//') >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
if [[ ! -f "$repo/tests/fuzz/${name}_fuzz.cpp" ]]; then
  echo "fuzz: no entry point tests/fuzz/${name}_fuzz.cpp" >&2
  exit 2
fi

# The libraries the tree is configured with, as for the tests.
bash "$here/setup.sh"

# clang and its sanitizer and libFuzzer runtimes, from Debian's packages.
# Debian 12's default clang (14) lacks what the tree uses (std::source_location
# needs clang 16's builtin); its clang 16 packages build it.
llvm=16
missing=()
for pkg in clang-$llvm libclang-rt-$llvm-dev libfuzzer-$llvm-dev libomp-$llvm-dev; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="$repo/build/fuzz"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# The framework is built with the coverage hooks too (fuzzer-no-link), so
# libFuzzer is guided by the parsers' branches, not only the entry point's;
# the functions tests/fuzz/coverage_ignore.txt names are left without them.
# Neither ninja nor ccache sees that file, only the compile lines: its
# digest joins them as an unused macro, so that a changed list compiles
# everything again instead of keeping objects built with the old one.
ignore="$repo/tests/fuzz/coverage_ignore.txt"
ignore_digest=$(sha256sum "$ignore" | cut -c1-16)
coverage_flags="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$ignore -DOXEL_COVERAGE_IGNORE_DIGEST=$ignore_digest"
# A build folder configured with another compiler or other coverage flags, or
# whose configuration stopped before writing its build file, is configured
# again.
if [[ -f "$build/CMakeCache.txt" ]] &&
  { [[ ! -f "$build/build.ninja" ]] || ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-$llvm\$" "$build/CMakeCache.txt" ||
    ! grep -qF "CMAKE_CXX_FLAGS:STRING=$coverage_flags" "$build/CMakeCache.txt"; }; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-$llvm -DCMAKE_CXX_COMPILER=clang++-$llvm \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_FLAGS="$coverage_flags" -DCMAKE_C_FLAGS="$coverage_flags" \
    "${launcher[@]}" -DOXEL_SANITIZE=ON -DOXEL_LIBFUZZER=ON \
    -DOXEL_BUILD_TESTS=ON -DOXEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "fuzz_$name"

work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_${name}.XXXXXX")
mkdir -p "$work/corpus" "$work/findings"
cp -R "$repo/tests/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
echo "fuzz: running fuzz_$name for ${seconds}s in $work"

suppressions="$repo/tests/sanitizers/lsan.supp"
status=0
(
  cd "$work"
  # A smaller quarantine than the default keeps the memory of a long run low
  # and the freed blocks in cache; use-after-free is still caught. Every
  # allocation records the stack that made it, for the report: five frames
  # name the reader and cost far less to unwind and store than thirty. A
  # finding replayed by hand (below) shows the whole stacks again.
  ASAN_OPTIONS="quarantine_size_mb=32:malloc_context_size=5${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" "$work/corpus" \
      2>&1 | tee "$work/fuzz.log"
  exit "${PIPESTATUS[0]}"
) || status=$?

found=$(find "$work/findings" -type f | wc -l)
echo
echo "fuzz: corpus grown in $work/corpus ($(find "$work/corpus" -type f | wc -l) inputs)"
echo "fuzz: run log in $work/fuzz.log"
if ((found)); then
  echo "fuzz: $found finding(s) (crash, time-out, leak or memory limit) in $work/findings:"
  find "$work/findings" -type f | sed 's/^/  /'
  echo "fuzz: replay one with $build/bin/fuzz_$name FILE; once mended, copy it into tests/fuzz/corpus/$name/"
else
  echo "fuzz: no finding"
fi
exit "$status"
