#!/usr/bin/env bash
# Runs one end-to-end test on an X server of its own, so that tests running in
# parallel never share a screen, a focus or a keyboard. The server picks a free
# display number itself (-displayfd), which avoids the race of guessing one.
#   isolated.sh COMMAND [ARGS...]
set -euo pipefail

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
cleanup() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$fifo_dir"
}
trap cleanup EXIT

read -r display <"$fifo_dir/display"
export DISPLAY=":$display"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
set +e
dbus-run-session -- "$@"
status=$?
set -e
exit $status
