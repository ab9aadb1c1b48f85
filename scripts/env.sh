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

# Runs a command under a virtual X server of its own when there is no
# display (tests/support/private_display.sh): the server picks a free display
# number itself, so two runs started side by side never take the same one, as
# they can when xvfb-run -a searches for one; and it never resets (a client
# connecting while it resets, after its last client left, can go unanswered).
with_display() {
  if [[ -n "${DISPLAY:-}" ]]; then
    "$@"
  else
    bash "$repo/tests/support/private_display.sh" "$@"
  fi
}

# Runs a command in a network namespace of its own that holds only the
# loopback interface (up), so that a test reaching off the machine fails with
# "network unreachable" instead of sending. Where the machine allows no such
# namespace (unshare needs root, or unprivileged user namespaces), it says so
# once and runs the command with the machine's network. The command's display
# server must start inside too (an X server's abstract socket belongs to its
# network namespace): offline_with_display starts it inside.
offline_namespace=
offline() {
  if [[ -z $offline_namespace ]]; then
    offline_namespace=none
    local options=(--net)
    ((EUID == 0)) || options=(--map-root-user --net)
    if unshare "${options[@]}" ip link set lo up 2> /dev/null; then
      offline_namespace="${options[*]}"
    else
      echo "test.sh: no network namespace can be made here: the tests run with this machine's network" >&2
    fi
  fi
  # The run's own folder of locks. The single-instance lock of a program
  # copy started without a lock folder of its own goes there, so a copy of
  # another run on the machine never holds it.
  local locks status=0
  locks=$(mktemp -d "${TMPDIR:-/tmp}/oxel_offline_locks.XXXXXX")
  if [[ $offline_namespace == none ]]; then
    OXEL_INSTANCE_LOCK_DIR=$locks "$@" || status=$?
  else
    # A fixed port inside is the namespace's own: the tests take turns on it
    # through lock files of this run alone (hold_port_locks.sh, free_ports.h),
    # and never wait for another run's test that holds the machine's port.
    # shellcheck disable=SC2086
    OXEL_INSTANCE_LOCK_DIR=$locks OXEL_TEST_PORT_LOCK_DIR=$locks \
      unshare $offline_namespace bash -c 'ip link set lo up && exec "$@"' offline "$@" || status=$?
  fi
  rm -rf "$locks"
  return $status
}

# A command offline under a display (with_display inside the namespace).
offline_with_display() {
  offline bash -c 'source "$0" && with_display "$@"' "$repo/scripts/env.sh" "$@"
}
