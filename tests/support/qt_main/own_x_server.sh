#!/bin/bash
# Runs a test on an X server of its own (Xvfb), so that X server tests run side by side: no other
# test's window lands on its screen grabs, and each matrix entry gets a screen of its size.
# The screen is AO_X_SCREEN (WxHxDepth, 1280x1024x24 by default). The server picks a free display
# itself (-displayfd), so servers started at once never race for a number. Listing a test binary's
# tests (ctest's discovery) needs no server.
set -u

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done

screen=${AO_X_SCREEN:-1280x1024x24}
coproc XSERVER { exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>/dev/null; }
server=$XSERVER_PID
display=
# The server writes its display number once it takes connections (bounded: a loaded machine may
# take a while to start it, a broken install not at all).
read -r -t 120 display <&"${XSERVER[0]}"
if [ -z "$display" ]; then
  echo "own_x_server: Xvfb did not start (screen $screen)" >&2
  kill "$server" 2>/dev/null
  exit 1
fi

test_pid=
stop() {
  [ -n "$test_pid" ] && kill -TERM "$test_pid" 2>/dev/null
  kill "$server" 2>/dev/null
}
trap 'stop; exit 143' TERM INT HUP

DISPLAY=":$display" "$@" &
test_pid=$!
wait "$test_pid"
rc=$?
test_pid=
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $rc
