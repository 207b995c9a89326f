#!/usr/bin/python3
"""The long-run measuring tool of bench/longrun in a form of a few seconds.

Runs the whole session it drives (connect, inputs, calibration, "&Main 3D", a recording
restarted every two seconds) and checks its outcome, not its figures: the program lived
to the end, quit with status 0 and wrote nothing on its error output, the viewer was
fed on every tick (the timing trace has ticks), memory and latency were measured.

Usage: test_longrun_short.py BUILD_DIR (under xvfb-run -a and dbus-run-session); with
a sanitizer build (build-asan) any report on the error output fails the run.
"""
import os
import subprocess
import sys

from harness import build_dir, fail

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "bench", "longrun", "longrun.py")


def main():
    build = build_dir()
    run = subprocess.run([sys.executable, TOOL, "--build", build, "--seconds", "6",
                          "--restart", "2"], capture_output=True, text=True, timeout=600)
    print(run.stdout)
    if run.returncode != 0:
        fail("la marche courte a échoué :\n" + run.stderr[-3000:])
    for expected in ("fenêtre 3D ouverte", "ticks par seconde (trace", "mémoire résidente",
                     "latence trame -> SetAxe", "fin normale, statut 0"):
        if expected not in run.stdout:
            fail("figure absente : " + expected)
    print("OK")


if __name__ == "__main__":
    main()
