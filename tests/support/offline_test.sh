#!/usr/bin/env bash
# Checks the test command's network namespace (offline in scripts/env.sh): a
# command inside sees the loopback interface alone, up, and a datagram to an
# address off the machine fails there as unreachable; a display server
# started inside takes connections there; the command has a lock folder of
# its own (ports and single-instance locks), gone when it ends, and its status
# is offline's; where no
# namespace can be made the
# command runs as it is and that is said once, however often it is used.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# shellcheck source=../../scripts/env.sh
source "$here/../../scripts/env.sh"

if ! unshare --net true 2> /dev/null && ! unshare --map-root-user --net true 2> /dev/null; then
  echo "this machine makes no network namespace: only the fallback is checked"
else
  links=$(offline ip -brief link 2> "$work/errors")
  [[ $(echo "$links" | awk '{ print $1 }' | paste -sd' ') == lo ]] || fail "interfaces inside: $links"
  [[ $(echo "$links" | awk '{ print $2 }') != DOWN ]] || fail "loopback is down inside: $links"
  [[ ! -s $work/errors ]] || fail "it said: $(cat "$work/errors")"
  # A datagram to the documentation network: unreachable, never sent.
  sent=$(offline python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    s.sendto(b"x", ("192.0.2.1", 9))
    print("sent")
except OSError as e:
    print(e.strerror)
' 2>&1)
  [[ $sent == "Network is unreachable" ]] || fail "a datagram off the machine: $sent"
  # Loopback works inside.
  echoed=$(offline python3 -c '
import socket
r = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); r.bind(("127.0.0.1", 0)); r.settimeout(5)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.sendto(b"here", r.getsockname())
print(r.recv(16).decode())
' 2>&1)
  [[ $echoed == here ]] || fail "loopback inside: $echoed"
  # The run's own port lock folder: there while the command runs, then gone;
  # the command's status comes back.
  folder=$(TMPDIR=$work offline bash -c '[[ -d $OXEL_TEST_PORT_LOCK_DIR ]] && echo "$OXEL_TEST_PORT_LOCK_DIR"; exit 3')
  status=$?
  ((status == 3)) || fail "the command's status 3 came back as $status"
  [[ $folder == "$work"/* ]] || fail "no lock folder of the run's own in TMPDIR: '$folder'"
  [[ -n $folder && ! -e $folder ]] || fail "the lock folder outlived the run: $folder"
  # The single-instance locks of program copies without a lock folder of
  # their own go into the same folder of the run.
  same=$(TMPDIR=$work offline bash -c '[[ $OXEL_INSTANCE_LOCK_DIR == "$OXEL_TEST_PORT_LOCK_DIR" ]] && echo same')
  [[ $same == same ]] || fail "the instance lock folder is not the run's own"
  # The display server lives in the namespace with the command.
  shown=$(DISPLAY= offline_with_display xdotool getdisplaygeometry 2>&1)
  [[ $shown == "1920 1080" ]] || fail "a display inside: $shown"
fi

# No namespace to be had (an unshare that always fails): the command runs,
# and the note comes once for two uses.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/unshare"
chmod +x "$work/bin/unshare"
result=$(PATH="$work/bin:$PATH" bash -c 'source "$1"; offline echo first; offline echo second' check "$here/../../scripts/env.sh" 2> "$work/notes")
[[ $result == $'first\nsecond' ]] || fail "without a namespace the commands gave: $result"
# Even so the run has an instance lock folder of its own, gone when it ends.
folder=$(PATH="$work/bin:$PATH" TMPDIR=$work bash -c 'source "$1"; offline bash -c "[[ -d \$OXEL_INSTANCE_LOCK_DIR ]] && echo \$OXEL_INSTANCE_LOCK_DIR"' check "$here/../../scripts/env.sh" 2> /dev/null)
[[ $folder == "$work"/* && ! -e $folder ]] || fail "without a namespace, the instance lock folder: '$folder'"
[[ $(grep -c "no network namespace can be made here" "$work/notes") == 1 ]] || fail "the note: $(cat "$work/notes")"

((failures == 0)) && echo "all checks passed"
((failures == 0))
