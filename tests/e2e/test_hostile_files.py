#!/usr/bin/python3
"""The file commands on names that are no calibration and no log, through the real
windows: "&Ouvrir une Calibration" on a 20 GB sparse file, on a symbolic link to
/dev/zero and on a named pipe nobody writes; "&Enregistrer Calibration" and "Enregistrer
&Log" onto named pipes and onto the sparse file. Each is refused at once in a French box
that names the file and says what it is, nothing is read (the program's peak resident
set stays where it was, its window keeps answering) and the files stay as they were.
Then both saves onto dangling symbolic links: each link stays a link and the file it
names is created.

Usage: test_hostile_files.py BUILD_DIR (under isolated.sh)
"""
import os
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Harness, fail, find, find_all, press, set_text, skip_without_display  # noqa: E402

SPARSE_BYTES = 20 * 1024 ** 3
LIMIT = 1024 * 1024
NOT_A_FILE = ", pas un fichier ordinaire"
TOO_LARGE = "fichier trop grand (%d octets ; %d au plus)" % (SPARSE_BYTES, LIMIT)
# The peak resident set may grow by what the dialogs and boxes take, never by a file's
# gigabytes.
ALLOWED_GROWTH_KIB = 150 * 1024


def peak_kib(pid):
    with open("/proc/%d/status" % pid, encoding="ascii") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def windows(h):
    app = h.app()
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def question_yes(h):
    """Answers "Oui" to the question before replacing, when it comes."""
    def search():
        for w in windows(h):
            if w is not None and w.name == "Enregistrer sous" and find(w, "push button", "Oui"):
                return w
        return None
    press(find(h.wait(search, 10, "la question avant de remplacer"), "push button", "Oui"))


def accept(dialog, caption):
    """Presses the dialog's accept button. The command it ends runs (and shows its box)
    before the bus has its answer: a press told as failed for a control already gone is
    no failure, what follows checks what happened."""
    from gi.repository import GLib
    try:
        press(find(dialog, "push button", "Ouvrir" if caption == "Ouvrir" else "Enregistrer"))
    except GLib.GError as error:
        if "No such object" not in str(error):
            raise


def refused(h, menu_item, caption, path, message, asks=False):
    """Chooses path in the dialog of menu_item and reads the box that must follow."""
    h.menu("&Fichier", menu_item)
    dialog = h.window(caption, timeout=10)
    # Typed, then Return: the dialog's button stays greyed for a name its list does not
    # show (a device, a pipe), the key is what an operator uses then.
    del dialog
    time.sleep(0.3)
    subprocess.run(["xdotool", "type", "--delay", "10", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    if asks:
        question_yes(h)
    started = time.monotonic()
    box = h.window("Erreur", timeout=15)
    texts = [label.name for label in find_all(box, "label") if label.name]
    if message not in texts:
        fail("%s sur %s : %r au lieu de %r" % (menu_item, os.path.basename(path), texts, message))
    print("%s, %s : refusé en %.1f s" % (menu_item, os.path.basename(path),
                                          time.monotonic() - started))
    press(find(box, "push button", "OK"))
    h.gone("Erreur")


def state(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        info = os.lstat(os.path.join(folder, name))
        out[name] = (info.st_mode, info.st_size, info.st_mtime_ns, info.st_ino)
    return out


def main():
    skip_without_display()
    with Harness(start_glove=False) as h:
        work = h.tmp
        sparse = os.path.join(work, "creux.cal")
        with open(sparse, "wb") as f:
            f.truncate(SPARSE_BYTES)
        zero = os.path.join(work, "zero.cal")
        os.symlink("/dev/zero", zero)
        pipe_cal = os.path.join(work, "tube.cal")
        pipe_csv = os.path.join(work, "tube.csv")
        os.mkfifo(pipe_cal)
        os.mkfifo(pipe_csv)
        before = state(work)
        pid = h.program.process.pid
        main_window = h.window("Chirolab")
        peak_before = peak_kib(pid)

        kept = ".\nLa calibration en cours n'a pas été modifiée."
        not_saved = ".\nLa calibration n'a pas été enregistrée."
        pipe = "c'est un tube nommé (FIFO)" + NOT_A_FILE
        refused(h, "&Ouvrir une Calibration", "Ouvrir", sparse,
                "Le fichier de calibration « %s » ne peut pas être ouvert : %s%s"
                % (sparse, TOO_LARGE, kept))
        refused(h, "&Ouvrir une Calibration", "Ouvrir", zero,
                "Le fichier de calibration « %s » ne peut pas être ouvert : "
                "c'est un périphérique (caractères)%s%s" % (zero, NOT_A_FILE, kept))
        refused(h, "&Ouvrir une Calibration", "Ouvrir", pipe_cal,
                "Le fichier de calibration « %s » ne peut pas être ouvert : %s%s"
                % (pipe_cal, pipe, kept))
        refused(h, "&Enregistrer Calibration", "Enregistrer sous", sparse,
                "Le fichier de calibration « %s » ne peut pas être ouvert : %s%s"
                % (sparse, TOO_LARGE, not_saved), asks=True)
        refused(h, "&Enregistrer Calibration", "Enregistrer sous", pipe_cal,
                "Le fichier de calibration « %s » ne peut pas être ouvert : %s%s"
                % (pipe_cal, pipe, not_saved), asks=True)
        refused(h, "Enregistrer &Log", "Enregistrer sous", pipe_csv,
                "Le journal n'a pas pu être enregistré dans « %s » : %s.\n"
                "Le fichier précédent n'a pas été modifié." % (pipe_csv, pipe), asks=True)

        peak_after = peak_kib(pid)
        print("pic de mémoire résidente (VmHWM) : %d Kio avant, %d Kio après"
              % (peak_before, peak_after))
        if peak_after - peak_before > ALLOWED_GROWTH_KIB:
            fail("la mémoire a grandi de %d Kio" % (peak_after - peak_before))
        if state(work) != before:
            fail("les fichiers ont changé : %r -> %r" % (before, state(work)))
        # The window still answers.
        if h.text(main_window, "Débit", "label") != "Not Connected":
            fail("la fenêtre principale ne répond plus")

        # Dangling links: kept, and the files they name created.
        real = os.path.join(work, "reel")
        os.mkdir(real)
        for name, item in (("journal.csv", "Enregistrer &Log"),
                           ("mesures.cal", "&Enregistrer Calibration")):
            link = os.path.join(work, name)
            os.symlink(os.path.join("reel", name), link)
            h.menu("&Fichier", item)
            dialog = h.window("Enregistrer sous", timeout=10)
            set_text(find(dialog, "text", "Nom de fichier :"), link)
            accept(dialog, "Enregistrer sous")
            target = os.path.join(real, name)
            h.wait(lambda: os.path.exists(target), 10, "le fichier %s" % target)
            h.gone("Enregistrer sous")
            if not stat.S_ISLNK(os.lstat(link).st_mode):
                fail("%s n'est plus un lien symbolique" % name)
        with open(os.path.join(real, "mesures.cal"), "rb") as f:
            if not f.read().startswith(b"[Articulation 0]\r\n"):
                fail("reel/mesures.cal n'est pas une calibration")
        if sorted(os.listdir(real)) != ["journal.csv", "mesures.cal"]:
            fail("reel contient %r" % sorted(os.listdir(real)))

        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit(15)
        if status != 0:
            fail("statut de sortie %s : %s" % (status, stderr[:300]))
    print("OK")


if __name__ == "__main__":
    main()
