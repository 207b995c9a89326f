#!/usr/bin/python3
"""Saves of the log and of the calibration into a place that refuses them.

The operator records from the glove, then saves the log over an existing .csv and the
calibration over an existing .cal, both through the file dialogs and their overwrite
prompt. The place refuses the write: the previous files must stay byte for byte, no
temporary file may be left beside them, and the operator must be told in a French
message box. Places, each with a program of its own:
- full: the program runs under a file size limit smaller than either file, with
  SIGXFSZ ignored, so that writes fail the way a full disk makes them fail (root
  ignores permission bits, not this limit);
- read-only: the folder is bound read-only in a mount namespace of the program's own
  (unshare -m); that place needs the right to make mount namespaces, and is left out,
  saying so, where it is missing.

Usage: test_fault_save.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import os
import resource
import shutil
import subprocess
import time

import pyatspi

from harness import (Glove, Program, build_dir, fail, find, find_all,
                     ignore_file_size_signal, press, program_path, snapshot, wait_for,
                     work_dir)

PREVIOUS_CAL = (b"; calibration du lundi\r\n[Articulation 1]\r\nNom=Auriculaire1\r\nAN=3\r\n"
                b"Min=120\r\nMax=880\r\n")
PREVIOUS_CSV = b"1;400\r\n2;401\r\n"
SIZE_LIMIT = 64


def full_place(folder):
    def limit():
        ignore_file_size_signal()
        resource.setrlimit(resource.RLIMIT_FSIZE, (SIZE_LIMIT, SIZE_LIMIT))
    return {"preexec": limit}


def read_only_place(folder):
    """The program started inside a mount namespace where `folder` is read-only."""
    probe = subprocess.run(["unshare", "-m", "sh", "-c",
                            'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" "$0" && '
                            '! touch "$0/.essai" 2>/dev/null', folder],
                           capture_output=True)
    if os.path.exists(os.path.join(folder, ".essai")):
        os.remove(os.path.join(folder, ".essai"))
    if probe.returncode != 0:
        return None
    wrapper = os.path.join(os.path.dirname(folder), "lecture-seule.sh")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nmount --bind "$1" "$1" && mount -o remount,ro,bind "$1" "$1" '
                '&& cd "$1" && exec "$2"\n')
    os.chmod(wrapper, 0o755)
    return {"wrap": ["unshare", "-m", wrapper, folder]}


PLACES = [("plein", full_place), ("lecture seule", read_only_place)]


def message_box(program):
    """Text of a message box open in the program, with its OK button."""
    for i in range(program.app.childCount):
        w = program.app.getChildAtIndex(i)
        if w is None or w.name == "Chirolab" and w.getRoleName() == "dialog" and find(
                w, "menu bar", None) is not None:
            continue
        texts = [label.name for label in find_all(w, "label")]
        texts = [t for t in texts if "n'a pas" in t or "ne peut pas" in t]
        ok = find(w, "push button", "OK")
        if texts and ok is not None:
            return texts[0], ok
    return None


def overwrite_button(program):
    for i in range(program.app.childCount):
        w = program.app.getChildAtIndex(i)
        if w is None:
            continue
        for name in ("Yes", "&Yes", "Oui", "&Oui"):
            button = find(w, "push button", name)
            if button is not None and button.getState().contains(pyatspi.STATE_SHOWING):
                return button
    return None


def save_through_dialog(program, menu_key, name):
    """"&Fichier" > the item, the name typed in the file dialog, replace: yes."""
    program.menu("Fichier", menu_key)
    wait_for(lambda: program.window("Enregistrer sous"), 10, "dialogue « Enregistrer sous »")
    time.sleep(0.3)
    subprocess.run(["xdotool", "type", "--delay", "30", name], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    press(wait_for(lambda: overwrite_button(program), 10, "question du remplacement"))
    text, ok = wait_for(lambda: message_box(program), 10, "message d'échec")
    press(ok)
    wait_for(lambda: message_box(program) is None, 10, "fermeture du message")
    return text


def run(build, place_name, make_place):
    work = work_dir()
    folder = os.path.join(work, "dossier")
    os.mkdir(folder)
    with open(os.path.join(folder, "mesures.cal"), "wb") as f:
        f.write(PREVIOUS_CAL)
    with open(os.path.join(folder, "mesures.csv"), "wb") as f:
        f.write(PREVIOUS_CSV)
    place = make_place(folder)
    if place is None:
        print("%s : espace de noms de montage indisponible ici, cas non joué" % place_name)
        return False
    glove = Glove(build, work)
    program = None
    try:
        executable = program_path(build)
        if "wrap" in place:
            wrapper = os.path.join(work, "chirolab.sh")
            with open(wrapper, "w", encoding="utf-8") as f:
                f.write('#!/bin/sh\nexec %s\n' % " ".join(
                    "'%s'" % a for a in place["wrap"] + [executable]))
            os.chmod(wrapper, 0o755)
            executable = wrapper
        program = Program(executable, glove.device, folder, preexec=place.get("preexec"))
        program.connect()
        boxes = program.channel_boxes()
        wait_for(lambda: all(snapshot(boxes)), 10, "valeurs du gant")
        press(find(program.main, "push button", "Go"))
        time.sleep(1.5)

        errors = []
        for what, key, name, previous in (("journal", "l", "mesures.csv", PREVIOUS_CSV),
                                          ("calibration", "e", "mesures.cal", PREVIOUS_CAL)):
            text = save_through_dialog(program, key, name)
            print("%s, %s : « %s »" % (place_name, what, text.replace("\n", " ")))
            with open(os.path.join(folder, name), "rb") as f:
                if f.read() != previous:
                    errors.append("%s : le fichier précédent a changé" % what)
            if name not in text:
                errors.append("%s : le message ne nomme pas le fichier" % what)
        left = sorted(set(os.listdir(folder)) - {"mesures.cal", "mesures.csv"})
        if left:
            errors.append("fichiers laissés dans le dossier : %s" % ", ".join(left))
        if not program.alive():
            errors.append("le programme s'est arrêté")
        if errors:
            fail("%s : %s" % (place_name, "; ".join(errors)))
        status = program.quit()
        if status != 0:
            fail("%s : statut de sortie %d" % (place_name, status))
        return True
    finally:
        if program is not None:
            program.stop()
        glove.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    build = build_dir()
    played = [name for name, make in PLACES if run(build, name, make)]
    if "plein" not in played:
        fail("le cas du disque plein n'a pas été joué")
    print("OK (%s)" % ", ".join(played))


if __name__ == "__main__":
    main()
