#!/usr/bin/python3
"""The installed package used as a user would, on a system where it was just installed
with apt: `chirolab` started from a folder that holds nothing of the program shows its
window; the About box and `chirolab --version` show the package's version; the glove
simulated by `chirolab-glovesim` feeds it through "&Glove" > "&Connect"; "&Glove" >
"&Main 3D" draws the hand with its textures and no "Error" box; closing the 3D window
ends the program with status 0.

Usage: installed_program.py PACKAGE_VERSION SHOTS_FOLDER
       (under xvfb-run -a and dbus-run-session; the modules of tests/e2e beside it or there)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from harness import Program, fail, request_close, screenshot, skip_without_display, wait_for  # noqa: E402
from test_install_viewer import distinct_colours, error_boxes  # noqa: E402
from versions import about_version, command_line_version, upstream  # noqa: E402


def main():
    skip_without_display()
    expected = upstream(sys.argv[1])
    shots = os.path.abspath(sys.argv[2])
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="chirolab-installed-")
    elsewhere = os.path.join(work, "dossier vide")
    os.mkdir(elsewhere)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))

    for folder in ("/", elsewhere):
        printed = command_line_version(["chirolab"], folder, env)
        if printed != expected:
            fail("chirolab --version dit %s, le paquet %s" % (printed, expected))
        else:
            print("chirolab --version depuis %s : %s" % (folder, printed))

    link = os.path.join(work, "gant")
    glove = subprocess.Popen(["chirolab-glovesim", "--link", link], stdout=subprocess.PIPE,
                             text=True)
    program = None
    try:
        device = glove.stdout.readline().strip()
        if not device:
            fail("chirolab-glovesim n'a pas donné de pseudo-terminal")
        wait_for(lambda: os.path.exists(link), 10, "le lien du gant simulé")
        program = Program("chirolab", link, elsewhere)
        print("chirolab démarre depuis « %s » et montre sa fenêtre" % elsewhere)

        shown = about_version(program)
        if shown != expected:
            fail("la boîte « A propos » montre %s, le paquet %s" % (shown, expected))
        print("A propos : Chirolab version %s" % shown)

        program.connect()
        first = wait_for(lambda: program.box_text("Canal 1"), 15, "une valeur du gant simulé")
        print("gant simulé connecté sur COM1 : Canal 1 = %s" % first)
        screenshot(os.path.join(shots, "main-window.png"))

        window = program.open_viewer()
        time.sleep(2.0)
        errors = error_boxes(program)
        if errors:
            fail("la vue 3D ne trouve pas ses données : %s" % " | ".join(errors))
        colours = distinct_colours(window, work)
        if colours < 50:
            fail("la main n'est pas dessinée (%d couleurs)" % colours)
        screenshot(os.path.join(shots, "main-3d.png"))
        print("Main 3D : la main et ses textures, aucune boîte « Error » (%d couleurs)" % colours)

        request_close(window)
        status = program.wait_exit(15)
        if status != 0:
            fail("fermer la fenêtre 3D : statut %s, erreurs %r"
                 % (status, program.error_output()[-300:]))
        print("fenêtre 3D fermée : le programme termine avec le statut 0")
        print("OK")
    finally:
        if program is not None:
            program.stop()
        glove.terminate()
        glove.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
