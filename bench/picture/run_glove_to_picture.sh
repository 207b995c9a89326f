#!/bin/sh
# The glove-to-picture measure on two cores (0,1, or the list in CHIROLAB_CORES) under an
# X server and a D-Bus session of its own.
# Usage: run_glove_to_picture.sh BUILD_DIR [glove_to_picture.py options, e.g. --switches 225]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?BUILD_DIR}" && pwd)
shift
exec taskset -c "${CHIROLAB_CORES:-0,1}" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- /usr/bin/python3 "$here/glove_to_picture.py" "$build" "$@"
