"""The devices behind COM1 named in the user's configuration file,
$XDG_CONFIG_HOME/chirolab/chirolab.conf, section [ports].

- COM1 from the file, with TACTILINK_COM1 unset: "&Connect" reads the glove it names, and
  the file is left exactly as it was.
- TACTILINK_COM1 over the file: the file names a missing device, the variable the glove.
- A malformed file: one "Erreur" box at start naming the file and the line; the variable
  still names the glove and no second box comes.
- A configuration folder that does not exist: no box, and it is not created.

Usage: test_config_file.py [BUILD_DIR] (under isolated.sh)
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Glove, Program, build_dir, data_dir, fail, find, press,  # noqa: E402
                     program_path, skip_without_display, snapshot, wait_for, work_dir)


def write_config(folder, text):
    os.makedirs(os.path.join(folder, "chirolab"), exist_ok=True)
    path = os.path.join(folder, "chirolab", "chirolab.conf")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def run(build, glove, device, config_home, expect_box=None):
    """Starts the program, checks the start-up box (its text, or none), connects to COM1
    and checks that the glove's values show; returns the exit status."""
    program = Program(program_path(build), device, data_dir(build),
                      extra_env={"XDG_CONFIG_HOME": config_home})
    try:
        if expect_box is None:
            time.sleep(1.5)
            if program.showing_window("Erreur") is not None:
                fail("un message au démarrage sans raison")
        else:
            box = wait_for(lambda: program.showing_window("Erreur"), 20,
                           "le message au démarrage")
            if find(box, "label", expect_box) is None:
                fail("message attendu : %s" % expect_box)
            press(find(box, "push button", "OK"))
            wait_for(lambda: program.showing_window("Erreur") is None, 10, "la fin du message")
        readers = len(glove.events("reader"))
        program.connect()
        boxes = program.channel_boxes()
        wait_for(lambda: all(snapshot(boxes)), 20, "les valeurs du gant")
        if len(glove.events("reader")) <= readers:
            fail("le gant n'a pas été ouvert")
        if program.showing_window("Erreur") is not None:
            fail("un second message est venu")
        return program.quit()
    finally:
        program.stop()


def main():
    skip_without_display()
    build = build_dir()
    work = work_dir()
    glove = Glove(build, work, "--linger", 300)
    try:
        # COM1 from the file alone.
        home = os.path.join(work, "from-file")
        path = write_config(home, "; the glove\n[ports]\nCOM1 = %s\n" % glove.link)
        before = (open(path, "rb").read(), os.stat(path).st_mtime_ns)
        if run(build, glove, None, home) != 0:
            fail("statut de sortie (fichier)")
        if (open(path, "rb").read(), os.stat(path).st_mtime_ns) != before:
            fail("le fichier de configuration a changé")
        if os.listdir(os.path.join(home, "chirolab")) != ["chirolab.conf"]:
            fail("le dossier de configuration a changé : %r"
                 % os.listdir(os.path.join(home, "chirolab")))
        print("COM1 du fichier : lu")

        # The environment over the file.
        home = os.path.join(work, "env-wins")
        write_config(home, "[ports]\nCOM1=%s\n" % os.path.join(work, "absent"))
        if run(build, glove, glove.link, home) != 0:
            fail("statut de sortie (variable)")
        print("TACTILINK_COM1 plutôt que le fichier : lu")

        # Malformed at its third line.
        home = os.path.join(work, "malformed")
        path = write_config(home, "[ports]\nCOM2=/dev/ttyUSB1\nCOM1 %s\n" % glove.link)
        text = ("Le fichier de configuration « %s » est mal formé à la ligne 3 : ligne qui "
                "n'est ni vide, ni un commentaire, ni une [section], ni une clé=valeur. "
                "Les réglages par défaut sont utilisés." % path)
        if run(build, glove, glove.link, home, expect_box=text) != 0:
            fail("statut de sortie (mal formé)")
        print("fichier mal formé : un message, puis lu par la variable")

        # No configuration folder at all.
        home = os.path.join(work, "no", "such", "folder")
        if run(build, glove, glove.link, home) != 0:
            fail("statut de sortie (sans dossier)")
        if os.path.exists(os.path.join(work, "no")):
            fail("le dossier de configuration a été créé")
        print("sans dossier : aucun message")
    finally:
        glove.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
