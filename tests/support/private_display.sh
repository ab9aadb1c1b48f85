#!/usr/bin/env bash
# Runs a command on a display server of its own (1920 x 1080, 24 bits). The
# server takes a display number no other run's server holds (x_server.sh) and
# says it once it takes connections (-displayfd), so servers started side by
# side never share a number, as they can when xvfb-run -a searches for one.
# Every wait is bounded: the script gives up, saying why, when the server does
# not come up within OXEL_DISPLAY_START_SECONDS (default 30), and stops the
# command when the server ends before it (an X client whose server is gone
# can wait forever for a reply or an event).
# The server never resets (-noreset): once its last client leaves, an X server
# resets itself, and a client that connects during the reset (the next case's,
# on a loaded machine) is now and then never answered: its connection waits in
# the queue, and the server, idle, waits for nothing else. About one
# connection in a hundred made right after the last client left stalled so.
set -u
start_seconds=${OXEL_DISPLAY_START_SECONDS:-30}
work=$(mktemp -d)
server=
command_pid=

# Waits up to `seconds` for a child to end, then kills it outright.
stop_child() {
  local pid=$1 seconds=$2
  [[ -n $pid ]] || return 0
  kill "$pid" 2> /dev/null || return 0
  for _ in $(seq $(( seconds * 10 ))); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
}
finish() {
  stop_child "$command_pid" 5
  stop_child "$server" 5
  rm -rf "$work"
}
show_server_log() {
  if [[ -s $work/server.log ]]; then
    echo "private_display: the server's output:" >&2
    sed 's/^/  /' "$work/server.log" >&2
  fi
}
# A test runner's time-out stops the script: the command and the server go too.
trap 'finish; exit 143' TERM
trap 'finish; exit 130' INT

# On a display number of the machine's own (x_server.sh says why).
bash "$(dirname "${BASH_SOURCE[0]}")/x_server.sh" 1920x1080 3> "$work/display" 2> "$work/server.log" &
server=$!
server_ended=0
for _ in $(seq $(( start_seconds * 10 ))); do
  [[ -s "$work/display" ]] && break
  if ! kill -0 "$server" 2> /dev/null; then
    server_ended=1
    break
  fi
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2> /dev/null)
if [[ -z "$display" ]]; then
  if ((server_ended)); then
    wait "$server" 2> /dev/null
    echo "private_display: the display server ended (status $?) before it took connections" >&2
    server=
  else
    echo "private_display: the display server did not take connections within $start_seconds s" >&2
  fi
  show_server_log
  finish
  exit 1
fi

DISPLAY=":$display" "$@" &
command_pid=$!
# Whichever ends first: the command, whose status is the script's, or the server.
ended=
wait -n -p ended "$command_pid" "$server"
status=$?
if [[ $ended == "$server" ]]; then
  server=
  echo "private_display: the display server :$display ended (status $status) while the command ran;" \
    "the command is stopped" >&2
  show_server_log
  finish
  exit 1
fi
command_pid=
finish
exit "$status"
