#!/bin/sh
# The OSC latency measurement on two cores (0,1, or the list in CHIROLAB_CORES) under an
# X server and a D-Bus session of its own.
# Usage: run_osc_latency.sh BUILD_DIR [measure_osc_latency.py options, e.g. --duration 60]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?BUILD_DIR}" && pwd)
shift
exec taskset -c "${CHIROLAB_CORES:-0,1}" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- /usr/bin/python3 "$here/measure_osc_latency.py" "$build" "$@"
