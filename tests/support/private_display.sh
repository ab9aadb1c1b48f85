#!/usr/bin/env bash
# Runs a command on a display server of its own (1920 x 1080, 24 bits). The
# server picks a free display number itself (-displayfd) and says it once it
# takes connections, so servers started side by side never share a number,
# as they can when xvfb-run -a searches for one.
set -u
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/display" 2> "$work/server.log" &
server=$!
# Bounded: 20 s for the server to come up.
for _ in $(seq 200); do
  [[ -s "$work/display" ]] && break
  kill -0 "$server" 2> /dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2> /dev/null)
if [[ -z "$display" ]]; then
  echo "private_display: no display server started" >&2
  cat "$work/server.log" >&2
  kill "$server" 2> /dev/null
  rm -rf "$work"
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
rm -rf "$work"
exit "$status"
