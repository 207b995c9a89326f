#!/usr/bin/env bash
# Ticks per second of the main window over a run (default 60 s) on two cores (0,1, or the
# list in CHIROLAB_CORES), with glovesim streaming, under a virtual X server when no
# display is set.
#   bench/app/measure_tick_rate.sh [seconds] [build folder]
set -euo pipefail
seconds=${1:-60}
cores=${CHIROLAB_CORES:-0,1}
build=$(cd "${2:-$(dirname "$0")/../../build}" && pwd)
tmp=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$tmp"' EXIT
taskset -c "$cores" "$build/bin/glovesim" --link "$tmp/glove" >"$tmp/out" &
sim=$!
for _ in $(seq 50); do [ -e "$tmp/glove" ] && break; sleep 0.1; done
export TACTILINK_COM1=$tmp/glove XDG_RUNTIME_DIR=$tmp
run=(taskset -c "$cores" "$build/bench/tick_rate" "$seconds")
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
    "${run[@]}"
fi
