#!/usr/bin/python3
"""The file dialogs as an operator meets them, read back through the accessibility bus:
the toolkit's own texts in French (the file dialog's buttons, columns and side bar, the
edit box's context menu, the warning for a missing file, the question before a file is
replaced and its buttons), whatever the locale; the dialogs start in the program's current
folder, quickly, even when the toolkit's shared settings file names a slow folder, and the
program leaves that file as it found it; a typed name holding '"' is one name, in the
folder it names, and never touches an unrelated file of the current folder.

Usage: test_file_dialogs.py BUILD_DIR (under isolated.sh)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Failure, Harness, fail, find, find_all, popup_menu_items,  # noqa: E402
                     press, set_text, skip_without_display)

# What another program of the toolkit may leave in the shared file: a slow folder.
SHARED_STATE = ("[FileDialog]\nlastVisited=file:///proc\nhistory=file:///proc, file:///sys\n"
                "shortcuts=file:///proc, file:///sys\nviewMode=List\n")
UNRELATED = b"1;400\r\n2;401\r\n"


def windows(h):
    app = h.app()
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def box_with_button(h, caption, button):
    """The showing window of that caption that holds that button (a question or a warning
    bears its file dialog's caption)."""
    def search():
        for w in windows(h):
            if w is not None and w.name == caption and find(w, "push button", button):
                if find(w, "label", "Nom de fichier :") is None:
                    return w
        return None
    return h.wait(search, 10, "la boîte « %s » avec « %s »" % (caption, button))


def box_text(box):
    texts = [c.name for c in [box.getChildAtIndex(i) for i in range(box.childCount)]
             if c is not None and c.getRoleName() == "label" and c.name]
    return texts[0] if texts else ""


def type_name(path):
    """Types into the dialog's name box (it has the keyboard when the dialog opens)."""
    time.sleep(0.3)
    subprocess.run(["xdotool", "type", "--delay", "20", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def check_open_dialog(h, work):
    started = time.monotonic()
    h.menu("&Fichier", "&Ouvrir une Calibration")
    dialog = h.window("Ouvrir", timeout=10)
    print("dialogue « Ouvrir » montré en %.1f s" % (time.monotonic() - started))
    folder = h.find(dialog, "Regarder dans :", "label")
    looking_in = [c for c in [dialog.getChildAtIndex(i) for i in range(dialog.childCount)]
                  if c is not None and c.getRoleName() == "combo box"]
    if not looking_in or looking_in[0].name != work:
        fail("le dialogue ne s'ouvre pas dans le dossier courant : %r"
             % [c.name for c in looking_in])
    del folder
    for name in ("Précédent", "Suivant", "Dossier parent", "Créer un nouveau dossier",
                 "Vue en liste", "Vue détaillée", "Ouvrir", "Annuler"):
        h.find(dialog, name, "push button", timeout=5)
    for column in ("Nom", "Taille", "Type", "Dernière modification"):
        h.find(dialog, column, "table column header", timeout=5)
    h.find(dialog, "Ordinateur", "list item", timeout=5)
    h.find(dialog, "CAL Calibration File", "combo box", timeout=5)  # the label alone

    # The name box's context menu.
    edit = h.find(dialog, "Nom de fichier :", "text")
    items = popup_menu_items(lambda: h.click_accessible(edit, button=3))
    expected = ["Annuler", "Rétablir", "", "Couper", "Copier", "Coller", "Supprimer", "",
                "Tout sélectionner"]
    if items != expected:
        fail("menu de la case : %r" % items)
    # Escape closes the menu (and the dialog with it, when the menu let it through).
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    time.sleep(0.5)
    if h._showing_window("Ouvrir") is not None:
        subprocess.run(["xdotool", "key", "Escape"], check=True)
    h.gone("Ouvrir")

    # A name that does not exist: the dialog's own warning.
    h.menu("&Fichier", "&Ouvrir une Calibration")
    h.window("Ouvrir", timeout=10)
    # Typed: a press through the bus would wait on the warning's own loop.
    type_name("nexiste_pas.cal")
    warning = box_with_button(h, "Ouvrir", "OK")
    text = box_text(warning)
    if text != ("nexiste_pas.cal\nFichier introuvable.\n"
                "Veuillez vérifier que le nom du fichier est correct."):
        fail("avertissement : %r" % text)
    press(find(warning, "push button", "OK"))
    press(find(h.window("Ouvrir"), "push button", "Annuler"))
    h.gone("Ouvrir")
    if os.path.exists(os.path.join(work, "nexiste_pas.cal")):
        fail("un fichier a été créé par « Ouvrir »")


def check_quoted_names(h, work):
    sub = os.path.join(work, "sub")
    os.mkdir(sub)
    unrelated = os.path.join(work, "b.csv")
    with open(unrelated, "wb") as f:
        f.write(UNRELATED)
    quoted = os.path.join(sub, 'a"b.csv')

    # Typed as a user types it: one new file, no question.
    h.menu("&Fichier", "Enregistrer &Log")
    h.window("Enregistrer sous", timeout=10)
    type_name(quoted)
    h.wait(lambda: os.path.exists(quoted), 10, "le fichier %s" % quoted)
    h.gone("Enregistrer sous")

    # Again: the question names that file, in French, with French buttons; "Non" keeps it.
    h.menu("&Fichier", "Enregistrer &Log")
    h.window("Enregistrer sous", timeout=10)
    type_name(quoted)
    question = box_with_button(h, "Enregistrer sous", "Oui")
    text = box_text(question)
    if text != 'Le fichier a"b.csv existe déjà\nVoulez-vous l\'écraser ?':
        fail("question : %r" % text)
    buttons = [b.name for b in find_all(question, "push button")]
    if sorted(buttons) != ["Non", "Oui"]:
        fail("boutons de la question : %r" % buttons)
    press(find(question, "push button", "Non"))
    dialog = h.wait(lambda: next((w for w in windows(h) if w is not None
                                  and w.name == "Enregistrer sous"), None), 10,
                    "le dialogue après « Non »")
    press(find(dialog, "push button", "Annuler"))
    h.gone("Enregistrer sous")

    # The calibration, its name given to the box through the bus.
    h.menu("&Fichier", "&Enregistrer Calibration")
    dialog = h.window("Enregistrer sous", timeout=10)
    set_text(find(dialog, "text", "Nom de fichier :"), os.path.join(sub, 'c"d'))
    press(find(dialog, "push button", "Enregistrer"))
    calibration = os.path.join(sub, 'c"d.cal')
    # The save creates the file empty before it writes the table into it: wait for the
    # whole table (the last joint's last key) rather than for the name alone.
    def saved():
        try:
            with open(calibration, "rb") as f:
                return f.read().endswith(b"Angle_Max=0\r\n")
        except FileNotFoundError:
            return False
    h.wait(saved, 10, "la calibration écrite dans %s" % calibration)
    with open(calibration, "rb") as f:
        if not f.read().startswith(b"[Articulation 0]\r\nMame="):
            fail("%s n'est pas une calibration" % calibration)

    with open(unrelated, "rb") as f:
        if f.read() != UNRELATED:
            fail("b.csv du dossier courant a changé")
    if sorted(os.listdir(sub)) != ['a"b.csv', 'c"d.cal']:
        fail("sub contient %r" % sorted(os.listdir(sub)))
    left = sorted(set(os.listdir(work)) - {"sub", "b.csv"})
    if left:
        fail("fichiers de trop dans le dossier courant : %r" % left)


def main():
    skip_without_display()
    config = tempfile.mkdtemp(prefix="chirolab-e2e-config-")
    shared = os.path.join(config, "QtProject.conf")
    with open(shared, "w", encoding="utf-8") as f:
        f.write(SHARED_STATE)
    try:
        # An English locale: the toolkit's texts are French all the same.
        with Harness(start_glove=False,
                     extra_env={"XDG_CONFIG_HOME": config, "LANG": "C", "LC_ALL": "C",
                                "LANGUAGE": "en"}) as h:
            work = os.path.realpath(h.tmp)
            check_open_dialog(h, work)
            check_quoted_names(h, work)
            h.menu("&Fichier", "&Quitter")
            status, stderr = h.wait_exit(15)
            if status != 0:
                fail("statut de sortie %s : %s" % (status, stderr[:300]))
        with open(shared, encoding="utf-8") as f:
            if f.read() != SHARED_STATE:
                fail("le fichier partagé QtProject.conf a été réécrit")
        if os.listdir(config) != ["QtProject.conf"]:
            fail("le dossier de configuration contient %r" % os.listdir(config))
    finally:
        shutil.rmtree(config, ignore_errors=True)
    print("OK")


if __name__ == "__main__":
    try:
        main()
    except Failure:
        raise
