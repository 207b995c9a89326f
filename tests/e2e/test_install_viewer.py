#!/usr/bin/python3
"""The installed program's 3D view, opened from a folder that holds no data files.

"hand.3ds" and the textures its materials name are looked for in the current folder
first, then in the installed data folder P/share/chirolab. Started from an empty
folder, "&Main 3D" must therefore open the hand without any "Error" box (a missing
model or texture is reported in one) and draw it: the 3D window must not be a plain
background. Closing the 3D window ends the program with status 0.

Usage: test_install_viewer.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import os
import shutil
import subprocess
import tempfile
import time

from harness import Program, build_dir, fail, find_all
from test_install import install

def error_boxes(program):
    found = []
    for i in range(program.app.childCount):
        w = program.app.getChildAtIndex(i)
        if w is not None and w.name == "Error":
            found.append(" ".join(l.name for l in find_all(w, "label") if l.name))
    return found


def distinct_colours(window, folder):
    shot = os.path.join(folder, "vue.png")
    subprocess.run(["import", "-window", str(window), shot], check=True)
    out = subprocess.run(["convert", shot, "-format", "%k", "info:"], capture_output=True,
                         text=True).stdout.strip()
    return int(out) if out.isdigit() else 0


def main():
    build = build_dir()
    root = tempfile.mkdtemp(prefix="chirolab-install-3d-")
    prefix = os.path.join(root, "prefixe")
    elsewhere = os.path.join(root, "ailleurs")
    os.mkdir(elsewhere)
    program = None
    try:
        install(build, prefix)
        # Through the lower-case command: the data folder is found from the program itself.
        program = Program(os.path.join(prefix, "bin", "chirolab"), "/dev/null", elsewhere)
        window = program.open_viewer()
        time.sleep(2.0)
        errors = error_boxes(program)
        if errors:
            fail("la vue 3D installée ne trouve pas ses données : %s" % " | ".join(errors))
        colours = distinct_colours(window, root)
        print("fenêtre 3D : %d couleurs" % colours)
        if colours < 50:
            fail("la main n'est pas dessinée (%d couleurs)" % colours)
        print("OK")
    finally:
        if program is not None:
            program.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
