"""The calibration outlives a run only through its file: configure and calibrate on the
simulated glove, "&Enregistrer Calibration", quit; start again, "&Ouvrir une
Calibration", and the grid of a new range finding and the input configuration show what
was saved (with two hand edits of the file made between the runs); saving over a read-only
file is refused in a message box and leaves that file alone."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Failure, Harness, skip_without_display  # noqa: E402

JOINT_NAMES = ["Auriculaire1", "Auriculaire2", "Auriculaire3", "Annulaire1", "Annulaire2",
               "Annulaire3", "Majeur1", "Majeur2", "Majeur3", "Index1", "Index2", "Index3",
               "Pouce1", "Pouce2", "Pivot 1"]

# What the operator types in the input configuration: a channel and a largest bend per
# finger joint, and for the pivot channel 255 (kept as -1) and a bend of -30.
CHANNELS = [str(k + 2) for k in range(14)]
ANGLES = [str(60 + k) for k in range(14)]
PIVOT_CHANNEL, PIVOT_ANGLE = "255", "-30"


def shots(name):
    folder = os.environ.get("CHIROLAB_SHOTS")
    return os.path.join(folder, name) if folder else None


def choose_file(h, caption, path):
    """Types path into the framework's file dialog and confirms it."""
    dialog = h.window(caption)
    h.set_text(dialog, "Nom de fichier :", path)
    h.press(dialog, "Ouvrir" if caption == "Ouvrir" else "Enregistrer")
    h.gone(caption)


def range_finding(h):
    """"C&alibrate" on the glove: the run, then its grid; returns the grid's first column."""
    h.menu("&Glove", "C&alibrate")
    run = h.window("Etalonnage")
    h.press(run, "Commencer")
    grid_dialog = h.window("Calibration", timeout=30)
    # The grid shows the run's copy of the table once "Affiche Info" is pressed; column 0
    # holds the names, as the grid's row headers.
    h.press(grid_dialog, "Affiche Info")
    table = h.find(grid_dialog, "Table de calibration", "table").queryTable()
    names = h.wait(lambda: [table.getRowHeader(row).name for row in range(15)]
                   if table.getRowHeader(14).name or table.getRowHeader(0).name else None,
                   5, "the names in the grid")
    h.press(grid_dialog, "OK")
    h.gone("Calibration")
    return names


def windows(h):
    app = h.app()
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def has_button(h, window, name):
    try:
        return h.find(window, name, "push button", timeout=0.2) is not None
    except Failure:
        return False


def read_sections(text):
    sections, current = {}, None
    for line in text.split("\r\n")[:-1]:
        m = re.fullmatch(r"\[(.*)\]", line)
        if m:
            current = sections.setdefault(m.group(1), {})
        else:
            key, _, value = line.partition("=")
            current[key] = value
    return sections


def first_run(path):
    with Harness() as h:
        main = h.window("Chirolab")
        h.menu("&Glove", "&Connect")
        h.press(h.window("Choix du port"), "Connect")
        h.gone("Choix du port")
        h.wait(lambda: all(h.text(main, "Canal %d" % n) for n in range(1, 25)), 30,
               "the glove's values")

        h.menu("&Glove", "C&onfig")
        config = h.window("Configuration des Entrées")
        for k in range(14):
            h.set_text(config, "AN %d" % (k + 1), CHANNELS[k])
            h.set_text(config, "Angle_max %d" % (k + 1), ANGLES[k])
        h.set_text(config, "AN Pivot 1", PIVOT_CHANNEL)
        h.set_text(config, "Angle_max Pivot 1", PIVOT_ANGLE)
        h.press(config, "OK")
        h.gone("Configuration des Entrées")

        names = range_finding(h)
        assert names == JOINT_NAMES, names

        h.menu("&Fichier", "&Enregistrer Calibration")
        choose_file(h, "Enregistrer sous", path)
        h.wait(lambda: os.path.exists(path), 5, "the calibration file")
        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit(10)
        assert status == 0, (status, stderr)


def check_saved_file(path):
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("utf-8")
    lines = text.split("\r\n")
    assert lines[-1] == "" and len(lines) - 1 == 105, len(lines)
    assert b"\n" not in data.replace(b"\r\n", b""), "bare line feeds"
    sections = read_sections(text)
    assert list(sections) == ["Articulation %d" % i for i in range(15)], list(sections)
    for i in range(15):
        s = sections["Articulation %d" % i]
        assert list(s) == ["Mame", "AN", "Min", "Max", "Range", "Angle_Max"], s
        assert s["Mame"] == JOINT_NAMES[i], s
        channel = CHANNELS[i] if i < 14 else "4294967295"
        angle = ANGLES[i] if i < 14 else "4294967266"
        assert (s["AN"], s["Angle_Max"]) == (channel, angle), (i, s)
        low, high, span = int(s["Min"]), int(s["Max"]), int(s["Range"])
        if i < 14:
            # Every finger channel moves on the glove: a real travel was measured.
            assert 1 <= low < high <= 1022 and span == high - low, (i, s)
        else:
            # Channel -1 never has a sample: min 1024, max 0, range -1024.
            assert (low, high, span) == (1024, 0, 2**32 - 1024), s
    return text


def hand_edit(path, text):
    """An operator's edits: another name for joint 0 and a channel of 300 for joint 2."""
    text = text.replace("Mame=Auriculaire1\r\n", "Mame=Petit doigt;bout\r\n", 1)
    section = text.index("[Articulation 2]\r\n")
    start = text.index("AN=", section)
    end = text.index("\r\n", start)
    text = text[:start] + "AN=300" + text[end:]
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))


def second_run(path):
    with Harness() as h:
        main = h.window("Chirolab")
        h.menu("&Fichier", "&Ouvrir une Calibration")
        choose_file(h, "Ouvrir", path)

        h.menu("&Glove", "&Connect")
        h.press(h.window("Choix du port"), "Connect")
        h.gone("Choix du port")
        h.wait(lambda: h.text(main, "Canal 1"), 30, "the glove's values")

        # The names come from the file: nothing else gave any in this run.
        names = range_finding(h)
        assert names == ["Petit doigt"] + JOINT_NAMES[1:], names

        h.menu("&Glove", "C&onfig")
        config = h.window("Configuration des Entrées")
        channels = [h.text(config, "AN %d" % (k + 1)) for k in range(14)]
        angles = [h.text(config, "Angle_max %d" % (k + 1)) for k in range(14)]
        expected_channels = list(CHANNELS)
        expected_channels[2] = "44"  # 300 keeps its low 8 bits
        assert channels == expected_channels, channels
        assert angles == ANGLES, angles
        assert h.text(config, "AN Pivot 1") == "4294967295"
        assert h.text(config, "Angle_max Pivot 1") == "4294967266"
        if shots("calibration_reopened.png"):
            h.screenshot(shots("calibration_reopened.png"))
        h.press(config, "Cancel")
        h.gone("Configuration des Entrées")

        # Saving over a read-only file is refused and said so; the file stays as it was.
        locked = os.path.join(os.path.dirname(path), "verrouille.cal")
        with open(locked, "wb") as f:
            f.write(b"[Articulation 0]\r\nMame=fige\r\n")
        os.chmod(locked, 0o444)
        h.menu("&Fichier", "&Enregistrer Calibration")
        dialog = h.window("Enregistrer sous")
        h.set_text(dialog, "Nom de fichier :", locked)
        h.press(dialog, "Enregistrer")
        question = h.wait(lambda: next((w for w in windows(h) if w is not None
                                        and w.name != "Chirolab" and has_button(h, w, "Oui")),
                                       None),
                          5, "the question before replacing the file")
        h.press(question, "Oui")
        box = h.window("Erreur")
        # find fails unless the box tells exactly this.
        h.find(box, "Le fichier de calibration « %s » ne peut pas être ouvert : accès "
               "refusé.\nLa calibration n'a pas été enregistrée." % locked, "label")
        if shots("calibration_refused.png"):
            h.screenshot(shots("calibration_refused.png"))
        h.press(box, "OK")
        h.gone("Erreur")
        with open(locked, "rb") as f:
            assert f.read() == b"[Articulation 0]\r\nMame=fige\r\n"
        os.chmod(locked, 0o644)
        os.remove(locked)

        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit(10)
        assert status == 0, (status, stderr)


def run_phase(phase, path):
    """Each run of the program in a process of its own: the accessibility bindings stay
    tied to the bus of the first run made in a process."""
    result = subprocess.run([sys.executable, os.path.abspath(__file__), "--" + phase, path])
    if result.returncode != 0:
        raise SystemExit("the %s run failed (status %d)" % (phase, result.returncode))


def main():
    phases = {"--first": first_run, "--second": second_run}
    if len(sys.argv) == 3 and sys.argv[1] in phases:
        phases[sys.argv[1]](sys.argv[2])
        return
    skip_without_display()
    folder = tempfile.mkdtemp(prefix="chirolab-e2e-cal-")
    try:
        path = os.path.join(folder, "atelier.cal")
        run_phase("first", path)
        text = check_saved_file(path)
        hand_edit(path, text)
        run_phase("second", path)
        assert sorted(os.listdir(folder)) == ["atelier.cal"], os.listdir(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
