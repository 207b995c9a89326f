#!/usr/bin/env bash
# Screenshots of the 3D viewer under a virtual X server: at rest, with a fist, with each
# render option, after some keys and with the render menu open.
#
#   tests/viewer/make_screenshots.sh OUTDIR [BUILD_DIR]
#
# The hand is the generated one of BUILD_DIR/share/chirolab (build the project first).
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 OUTDIR [BUILD_DIR]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
build=${2:-$root/build}
model=$build/share/chirolab
if [ ! -f "$model/hand.3ds" ]; then
    echo "no hand in $model: build the project first" >&2
    exit 1
fi
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$build/tests/bin/viewer_shots" "$out" "$model"
