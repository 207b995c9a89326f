#!/usr/bin/python3
"""A whole range-finding run against the simulated glove.

Connects, gives the 15 joints channels through "C&onfig", runs "C&alibrate" >
"&Commencer", and checks that the grid's minima and maxima are those of the values
glovesim sent on each joint's wire channel while the range-finding dialog was open.

Runs under an X server (xvfb-run -a) with its own D-Bus session for the accessibility bus.
Usage: test_calibration.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("CHIROLAB_BINARY_DIR", "build")

# Slot of AN_ext for each display channel 1..24; the wire channel is slot + 1.
SLOTS = [2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 15]
# Joint k (0..13) on display channel k + 1, the pivot on channel 15.
JOINT_CHANNELS = list(range(1, 15)) + [15]
JOINT_NAMES = ["Auriculaire1", "Auriculaire2", "Auriculaire3", "Annulaire1", "Annulaire2",
               "Annulaire3", "Majeur1", "Majeur2", "Majeur3", "Index1", "Index2", "Index3",
               "Pouce1", "Pouce2", "Pivot 1"]
# Frames end in the tick after they were written; the edges of the window get this slack.
EDGE_S = 0.15


def fail(message):
    print("ÉCHEC :", message)
    sys.exit(1)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("délai dépassé : " + what)


def find(acc, role, name, depth=0):
    """Depth-first search of an accessible by role name and name."""
    try:
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
        for i in range(acc.childCount):
            found = find(acc.getChildAtIndex(i), role, name, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Chirolab":
            return app
    return None


def window(app, caption):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == caption and w.getRoleName() == "dialog":
            return w
    return None


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Click"):
            action.doAction(i)
            return
    action.doAction(0)


def keys(caption, *sequence):
    """Keys typed in the X window of that caption (the program opens modal dialogs from
    them, which an accessibility action would wait on)."""
    wid = subprocess.run(["xdotool", "search", "--name", "^" + caption + "$"],
                         capture_output=True, text=True).stdout.split()
    if not wid:
        fail("fenêtre introuvable : " + caption)
    subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], check=True)
    for key in sequence:
        subprocess.run(["xdotool", "key", "--window", wid[0], key], check=True)
        time.sleep(0.3)


def read_log(path):
    """(time s, wire channel, value) of every good frame glovesim wrote. The header line
    names the fields that follow the word "frame"."""
    frames = []
    names = ["channel", "value", "good"]
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                for clause in line[1:].split(";"):
                    words = clause.split()
                    if words and words[0] == "frame":
                        names = words[1:]
                continue
            fields = line.split()
            if len(fields) < 3 or fields[2] != "frame":
                continue
            record = dict(zip(names, fields[3:]))
            if record.get("good") == "1":
                frames.append((int(fields[0]) / 1e6, int(record["channel"]), int(record["value"])))
    return frames


def main():
    work = tempfile.mkdtemp(prefix="chirolab-e2e-")
    log = os.path.join(work, "glovesim.log")
    sim = subprocess.Popen([os.path.join(BUILD, "bin", "glovesim"), "--log", log],
                           stdout=subprocess.PIPE, text=True)
    device = sim.stdout.readline().strip()
    env = dict(os.environ, TACTILINK_COM1=device, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1")
    env.pop("QT_QPA_PLATFORM", None)
    program = subprocess.Popen([os.path.join(BUILD, "bin", "Chirolab")], env=env,
                               cwd=os.path.join(BUILD, "share", "chirolab"))
    try:
        app = wait_for(application, 20, "Chirolab sur le bus d'accessibilité")
        main_window = wait_for(lambda: window(app, "Chirolab"), 10, "fenêtre principale")

        # "&Connect" on COM1.
        keys("Chirolab", "alt+g", "c")
        port = wait_for(lambda: window(app, "Choix du port"), 10, "choix du port")
        press(find(port, "push button", "Connect"))
        channel1 = find(main_window, "text", "Canal 1")
        wait_for(lambda: channel1.queryText().getText(0, -1) != "", 10, "valeurs du gant")

        # "C&onfig": channels 1..15 and a largest bend of 90 for every joint.
        keys("Chirolab", "alt+g", "o")
        config = wait_for(lambda: window(app, "Configuration des Entrées"), 10,
                          "configuration des entrées")
        for k in range(14):
            find(config, "text", "AN %d" % (k + 1)).queryEditableText().setTextContents(
                str(JOINT_CHANNELS[k]))
            find(config, "text", "Angle_max %d" % (k + 1)).queryEditableText().setTextContents(
                "90")
        find(config, "text", "AN Pivot 1").queryEditableText().setTextContents(
            str(JOINT_CHANNELS[14]))
        find(config, "text", "Angle_max Pivot 1").queryEditableText().setTextContents("10")
        press(find(config, "push button", "OK"))
        wait_for(lambda: window(app, "Configuration des Entrées") is None, 10, "fin de la configuration")

        # "C&alibrate": the samples count from the opening, the bar from "&Commencer".
        keys("Chirolab", "alt+g", "a")
        opened = time.monotonic()
        range_dlg = wait_for(lambda: window(app, "Etalonnage"), 10, "étalonnage")
        bar = find(range_dlg, "progress bar", None)
        time.sleep(1.0)
        if bar.queryValue().currentValue != 0:
            fail("la barre avance avant « Commencer »")
        started = time.monotonic()
        press(find(range_dlg, "push button", "Commencer"))
        seen = set()
        grid_dlg = None
        while time.monotonic() - started < 60:
            grid_dlg = window(app, "Calibration")
            if grid_dlg is not None:
                break
            try:
                seen.add(int(bar.queryValue().currentValue))
            except Exception:
                pass
            time.sleep(0.05)
        closed = time.monotonic()
        if grid_dlg is None:
            fail("la grille ne s'ouvre pas")
        duration = closed - started
        print("barre : %.2f s de « Commencer » à la grille, positions vues %d..%d (%d)" %
              (duration, min(seen), max(seen), len(seen)))
        # 100 steps on ticks 1, 8, 15... of each second: at least 6.65 s at 100 ticks/s.
        if duration < 6.4:
            fail("la barre a fini trop tôt : %.2f s" % duration)
        if max(seen) > 99:
            fail("la barre a montré %d" % max(seen))

        press(find(grid_dlg, "push button", "Affiche Info"))
        time.sleep(0.5)
        table = find(grid_dlg, "table", None).queryTable()
        measured = []
        for row in range(15):
            cells = [table.getAccessibleAt(row, col).name for col in range(table.nColumns)]
            header = table.getRowHeader(row)
            measured.append((header.name if header is not None else None, cells))
        press(find(grid_dlg, "push button", "OK"))

        time.sleep(0.3)
        sim.terminate()
        sim.wait(10)
        frames = read_log(log)
        errors = []
        for joint, (name, cells) in enumerate(measured):
            wire = SLOTS[JOINT_CHANNELS[joint] - 1] + 1
            inner = [v for t, c, v in frames
                     if c == wire and 0 < v < 1023 and opened + EDGE_S <= t <= closed - 1.0]
            outer = [v for t, c, v in frames
                     if c == wire and 0 < v < 1023 and opened - EDGE_S <= t <= closed]
            if not inner:
                errors.append("%s : aucune trame du canal %d" % (JOINT_NAMES[joint], wire))
                continue
            got_min, got_max, dyn, an, angle = (int(x) for x in cells[:5])
            print("%-12s fil %2d  min %4d (envoyé %4d..%4d)  max %4d (envoyé %4d..%4d)" %
                  (name, wire, got_min, min(outer), min(inner), got_max, max(inner), max(outer)))
            if name is not None and name != JOINT_NAMES[joint]:
                errors.append("ligne %d : nom %r" % (joint + 1, name))
            if not min(outer) <= got_min <= min(inner):
                errors.append("%s : min %d hors de %d..%d" % (name, got_min, min(outer), min(inner)))
            if not max(inner) <= got_max <= max(outer):
                errors.append("%s : max %d hors de %d..%d" % (name, got_max, max(inner), max(outer)))
            if dyn != got_max - got_min or an != JOINT_CHANNELS[joint]:
                errors.append("%s : dynamique %d ou AN %d faux" % (name, dyn, an))
        if errors:
            fail("; ".join(errors))
        print("OK")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        if sim.poll() is None:
            sim.terminate()


if __name__ == "__main__":
    main()
