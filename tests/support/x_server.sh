#!/usr/bin/env bash
# x_server.sh WIDTHxHEIGHT: becomes a virtual X server (Xvfb, 24 bits, no
# TCP, never resetting: see private_display.sh) on a display number that no
# other server started through this script on the machine holds, and writes
# the number to file descriptor 3 once it takes connections (-displayfd).
# Why the number is not Xvfb's own pick: a server picks the first number free
# in its network namespace (a -displayfd server leaves no lock file), and each
# test run has a namespace of its own (offline in scripts/env.sh), so two runs'
# servers took the same number. They then shared the file the server compiles
# its keymap into, named after the display (server-N.xkm), and one removed or
# rewrote it while the other read it: "Failed to compile keymap", and the
# server ended before it took connections.
# A number is held by a lock (flock) on a file of its own in a folder that the
# machine's runs share; the server inherits the locked descriptor, so the
# number stays its own until it ends, however it ends.
set -u
size=${1:?usage: x_server.sh WIDTHxHEIGHT}
folder=/tmp/oxel_x_displays
mkdir -p "$folder" 2> /dev/null && chmod 1777 "$folder" 2> /dev/null
first=100
last=1099
for ((number = first; number <= last; number++)); do
  # A live server started otherwise on the number keeps it; a lock file left
  # by a server that is gone, Xvfb removes itself.
  if [[ -e /tmp/.X$number-lock ]]; then
    read -r pid < "/tmp/.X$number-lock" 2> /dev/null
    [[ -n ${pid:-} && -d /proc/$pid ]] && continue
  fi
  exec {lock}>> "$folder/$number.lock" || continue
  if flock -n "$lock"; then
    exec Xvfb ":$number" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset
  fi
  exec {lock}>&-
done
echo "x_server: every display number from $first to $last is held" >&2
exit 1
