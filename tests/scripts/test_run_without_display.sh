#!/usr/bin/env bash
# scripts/run where no window can open: with no graphical session at all, and with a
# display that is named but does not answer. Each time it must say so in French with
# the way to run it on a virtual screen, end with a non-zero status, and stop before the
# long part: no package installed, nothing configured or built, no glovesim started.
# The scripts run from a copy whose PATH puts recording stand-ins before apt-get,
# sudo, dpkg-query and cmake, and whose build/bin/glovesim only records that it ran.
#   test_run_without_display.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/scripts/lib" "$work/tree/build/bin" "$work/fake"
cp "$source_dir/scripts/run" "$work/tree/scripts/"
cp "$source_dir/scripts/lib/setup.sh" "$work/tree/scripts/lib/"
calls=$work/calls
: >"$calls"
for command in apt-get sudo cmake; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$calls" >"$work/fake/$command"
done
# Every package counts as installed, so the run goes on to the display check.
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/fake/dpkg-query"
printf '#!/bin/sh\necho "glovesim $*" >>"%s"\nexec sleep 30\n' "$calls" >"$work/tree/build/bin/glovesim"
chmod +x "$work/fake/"* "$work/tree/build/bin/glovesim"

failures=0
# check NAME EXPECTED_TEXT ENV...: runs the copy's scripts/run with the environment given.
check() {
    local name=$1 expected=$2
    shift 2
    : >"$calls"
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/fake:$PATH" "$@" \
        timeout 20 "$work/tree/scripts/run" >"$work/out" 2>"$work/err" </dev/null
    local status=$?
    local problems=()
    [ $status -ne 0 ] || problems+=("status 0")
    [ $status -ne 124 ] || problems+=("still running after 20 s")
    grep -q "$expected" "$work/err" || problems+=("no « $expected » on stderr")
    grep -q "xvfb-run -a scripts/run" "$work/err" || problems+=("no xvfb-run command given")
    [ ! -s "$calls" ] || problems+=("went on: $(tr '\n' ';' <"$calls")")
    if [ ${#problems[@]} -gt 0 ]; then
        echo "FAIL $name: ${problems[*]}"
        echo "--- stderr:"
        cat "$work/err"
        failures=$((failures + 1))
    else
        echo "ok   $name (status $status)"
    fi
}

check "no DISPLAY, no WAYLAND_DISPLAY" "session graphique"
check "empty DISPLAY and WAYLAND_DISPLAY" "session graphique" DISPLAY= WAYLAND_DISPLAY=
if command -v xdpyinfo >/dev/null; then
    # A display number that no server serves: no socket, no lock file.
    for n in $(seq 59000 59100); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    check "DISPLAY=:$n that does not answer" "ne répond pas" DISPLAY=":$n"
else
    # scripts/run checks a named display only with xdpyinfo (x11-utils, which its own
    # package list installs).
    echo "skip a DISPLAY that does not answer: no xdpyinfo here"
fi
exit $((failures > 0))
