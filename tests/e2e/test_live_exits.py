#!/usr/bin/python3
"""The ways out of the program while the 3D viewer runs.

For each case: glovesim streams, "&Connect", "&Main 3D", the hand is fed for a moment,
then the program is ended by
  - closing the 3D window (the close request a window manager sends),
  - "&Quitter" of the "&Fichier" menu,
  - the close box of the main window (the same close request, sent to it).
Each must end the process at once with status 0 and nothing on standard error.

Runs under an X server (xvfb-run -a) with its own D-Bus session for the accessibility bus.
Usage: test_live_exits.py BUILD_DIR
"""
import subprocess
import sys
import time

import harness

BUILD = harness.build_dir()
# Long enough for a hung or crashing shutdown to show, far beyond an immediate exit.
EXIT_WAIT_S = 8


def main_window_id():
    """The top-level window of the main window: the one named "Chirolab" that takes
    close requests (its GL child and the group leader bear the same name)."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Chirolab$"],
                         capture_output=True, text=True).stdout.split()
    for wid in out:
        protocols = subprocess.run(["xprop", "-id", wid, "WM_PROTOCOLS"], capture_output=True,
                                   text=True).stdout
        if "WM_DELETE_WINDOW" in protocols:
            return int(wid)
    harness.fail("fenêtre principale introuvable pour la case de fermeture")


def close_viewer(program, viewer):
    harness.request_close(viewer)


def quit_command(program, viewer):
    program.ask_quit()


def close_main_window(program, viewer):
    harness.request_close(main_window_id())


CASES = [
    ("fermeture de la fenêtre 3D", close_viewer),
    ("« &Quitter »", quit_command),
    ("case de fermeture de la fenêtre principale", close_main_window),
]


def run_case(name, end):
    with harness.Session(BUILD) as session:
        program = session.program
        program.connect()
        viewer = program.open_viewer()
        time.sleep(1.5)
        if not program.alive():
            return "%s : le programme s'est arrêté avant la fin demandée" % name
        channel1 = program.box_text("Canal 1")
        asked = time.monotonic()
        end(program, viewer)
        status = program.wait_exit(EXIT_WAIT_S)
        took = time.monotonic() - asked
        stderr = program.error_output()
        print("%s : statut %s en %.2f s, Canal 1 était %s, sortie d'erreur %r" %
              (name, status, took, channel1, stderr))
        problems = []
        if status is None:
            problems.append("le programme tourne encore après %d s" % EXIT_WAIT_S)
        elif status != 0:
            problems.append("statut %d" % status)
        if stderr:
            problems.append("sortie d'erreur %r" % stderr)
        if harness.x_window(harness.VIEWER_TITLE) is not None:
            problems.append("la fenêtre 3D reste")
        return "%s : %s" % (name, ", ".join(problems)) if problems else None


def main():
    errors = []
    for name, end in CASES:
        try:
            problem = run_case(name, end)
        except harness.Failure as failure:
            problem = "%s : %s" % (name, failure)
        if problem:
            errors.append(problem)
    if errors:
        print("ÉCHEC :", "; ".join(errors))
        sys.exit(1)
    print("OK")


if __name__ == "__main__":
    main()
