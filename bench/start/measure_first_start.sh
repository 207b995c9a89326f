#!/usr/bin/env bash
# Time a new user waits for the first window: from a fresh clone (packages already
# installed) to the "Chirolab" window of scripts/run, on the cores given.
#   bench/start/measure_first_start.sh [REVISION] [CORES]
# REVISION defaults to HEAD, CORES to 2,3. The clone, its build and the X server live in a
# temporary folder removed at the end; the figure is printed in seconds, with the number
# of objects scripts/run compiled before the window came.
set -euo pipefail

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
revision=${1:-HEAD}
cores=${2:-2,3}
work=$(mktemp -d /tmp/chirolab-first-start.XXXXXX)
xvfb_pid=
run_pid=
cleanup() {
    if [ -n "$run_pid" ]; then kill -- -"$run_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

git clone -q "$root" "$work/clone"
git -C "$work/clone" checkout -q "$(git -C "$root" rev-parse "$revision")"

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r display <"$work/display"

start=$(date +%s.%N)
# A session of its own, so the whole tree (scripts/run, glovesim, the program) is ended.
DISPLAY=:$display XDG_CONFIG_HOME=$work/config setsid \
    taskset -c "$cores" "$work/clone/scripts/run" </dev/null >"$work/run.log" 2>&1 &
run_pid=$!

shown=
while kill -0 "$run_pid" 2>/dev/null; do
    if DISPLAY=:$display xwininfo -root -tree 2>/dev/null | grep -q '"Chirolab"'; then
        shown=$(date +%s.%N)
        break
    fi
    sleep 0.2
done
if [ -z "$shown" ]; then
    echo "scripts/run ended without a Chirolab window; the end of its log:" >&2
    tail -n 20 "$work/run.log" >&2
    exit 1
fi
awk -v a="$start" -v b="$shown" -v rev="$(git -C "$work/clone" rev-parse --short HEAD)" \
    -v cores="$cores" 'BEGIN { printf "first window after %.1f s (revision %s, cores %s)\n",
                               b - a, rev, cores }'
echo "objects compiled before it: $(grep -c 'Building C' "$work/run.log" || true)"
