# Sourced by the build scripts: compiler cache shared by every clone of the project.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$repo"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
export CCACHE_COMPILERCHECK=content
# The prefix maps make objects independent of the clone's path, so clones in
# other folders share cached objects: leave the map options and the working
# directory out of the hash.
export CCACHE_IGNOREOPTIONS="-fmacro-prefix-map=*"
export CCACHE_NOHASHDIR=1
# The test programs share a precompiled header (tests/CMakeLists.txt): the
# cache may use objects compiled with it (no source here reads the build's
# date or time).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)

# A ctest -R pattern that matches exactly the test names given, each taken
# literally (CTest names hold dots, commas and slashes).
ctest_names_regex() {
  printf '^(%s)$' "$(printf '%s\n' "$@" | sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd'|')"
}

# Runs a command under a virtual X server when there is no display.
with_display() {
  if [[ -n "${DISPLAY:-}" ]]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}
