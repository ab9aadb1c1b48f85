#!/usr/bin/env bash
# Checks that private_display.sh ends, saying why, whatever its server does:
# it never comes up, it ends at once, it ends while the command runs; and
# that the command's status is the script's when the server stays. A stand-in
# Xvfb earlier in PATH plays the server; the real one answers every client of
# a run of them.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# server <body>: the stand-in server's script; it keeps its pid in server.pid.
server() {
  printf '#!/usr/bin/env bash\necho $$ > %q/server.pid\n%s\n' "$work" "$1" > "$work/bin/Xvfb"
  chmod +x "$work/bin/Xvfb"
  rm -f "$work/server.pid"
}

# run <seconds allowed> <command...>: runs the script, keeping its status,
# its messages and how long it took.
run() {
  local allowed=$1
  shift
  local started=$SECONDS
  PATH="$work/bin:$PATH" OXEL_DISPLAY_START_SECONDS=2 timeout 60 bash "$here/private_display.sh" "$@" \
    > "$work/out" 2> "$work/err"
  status=$?
  took=$((SECONDS - started))
  ((took <= allowed)) || fail "took $took s, more than $allowed s: $(cat "$work/err")"
}

expect_message() {
  grep -qF -- "$1" "$work/err" || fail "no message \"$1\" in: $(cat "$work/err")"
}

expect_gone() {
  local what=$1 pid=$2
  [[ -n $pid ]] || return 0
  if kill -0 "$pid" 2> /dev/null; then
    fail "the $what ($pid) still runs"
    kill -KILL "$pid" 2> /dev/null
  fi
}

# Never takes connections: given up after the bound, the server stopped.
server 'exec sleep 600'
run 10 true
((status == 1)) || fail "a server that never came up gave status $status"
expect_message "did not take connections within 2 s"
expect_gone "server that never came up" "$(cat "$work/server.pid" 2> /dev/null)"

# Ends at once: said at once, with what the server printed.
server 'echo "cannot open the screen" >&2; exit 3'
run 5 true
((status == 1)) || fail "a server that ended at start gave status $status"
expect_message "ended (status 3) before it took connections"
expect_message "cannot open the screen"

# Ends while the command runs: the command is stopped.
server 'echo 99 >&3; sleep 1; echo "fatal IO error" >&2; exit 0'
run 15 bash -c 'echo $$ > "$0"; exec sleep 600' "$work/command.pid"
((status == 1)) || fail "a server that ended under the command gave status $status"
expect_message "display server :99 ended (status 0) while the command ran"
expect_message "fatal IO error"
expect_gone "command" "$(cat "$work/command.pid" 2> /dev/null)"

# Stays: the command runs on its display, its status is the script's, and the
# server is stopped after it.
server 'echo 42 >&3; exec sleep 600'
run 10 bash -c '[[ $DISPLAY == :42 ]] && exit 7; exit 1'
((status == 7)) || fail "the command's status 7 came back as $status"
expect_gone "server after the command" "$(cat "$work/server.pid" 2> /dev/null)"

# Servers started side by side take numbers of their own, also when each
# runs in a network namespace of its own, where Xvfb's own pick gave them all
# the same number and so the same keymap file (x_server.sh): four stand-ins
# keep the number they were given, and each ends when stopped.
printf '#!/usr/bin/env bash\necho "$1" > "%s/number.$$"\necho "${1#:}" >&3\nexec sleep 600\n' "$work" \
  > "$work/bin/Xvfb"
servers=()
for i in 1 2 3 4; do
  PATH="$work/bin:$PATH" bash "$here/x_server.sh" 640x480 3> "$work/given.$i" 2> /dev/null &
  servers+=($!)
done
for _ in $(seq 300); do
  (($(cat "$work"/given.* 2> /dev/null | grep -c .) == 4)) && break
  sleep 0.1
done
numbers=$(cat "$work"/number.* 2> /dev/null | sort -u | grep -c .)
((numbers == 4)) || fail "four servers side by side took $numbers numbers: $(cat "$work"/number.* 2> /dev/null)"
for pid in "${servers[@]}"; do
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  expect_gone "server on a number of its own" "$pid"
done

# The real server: clients that connect one right after the other, each
# after the last one left (as a suite's cases do), are all answered. A server
# that resets once its last client leaves dropped about a third of them and
# left some waiting for ever. Each client sends the protocol's set-up and
# waits at most 5 s for the answer.
if command -v Xvfb > /dev/null && command -v python3 > /dev/null; then
  timeout 120 bash "$here/private_display.sh" python3 -c '
import os, socket, struct
display = int(os.environ["DISPLAY"].lstrip(":").split(".")[0])
for i in range(300):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(5)
    try:
        s.connect("\0/tmp/.X11-unix/X%d" % display)
        s.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        answer = s.recv(8)
        if not answer or answer[0] != 1:
            print("client %d was refused or dropped" % (i + 1))
    except socket.timeout:
        print("client %d got no answer in 5 s" % (i + 1))
    except OSError as e:
        print("client %d: %s" % (i + 1, e.strerror))
    s.close()
' > "$work/out" 2> "$work/err"
  status=$?
  ((status == 0)) || fail "300 clients one after the other: status $status: $(cat "$work/err")"
  [[ ! -s $work/out ]] || fail "$(grep -c . "$work/out") of 300 clients one after the other: $(head -3 "$work/out")"
fi

if ((failures)); then
  echo "$failures check(s) of private_display.sh failed"
  exit 1
fi
echo "private_display.sh: every check passed"
