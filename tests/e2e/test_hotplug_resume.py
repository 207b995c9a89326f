"""A glove that is unplugged and another plugged in under the same name: the program
resumes by itself.

Chirolab reads COM1 through a link standing for the glove's stable name
(/dev/serial/by-id/...), and records channel 1. glovesim is killed: its pseudo-terminal
vanishes (and its name, as udev removes it). The program goes on ticking, "Débit" falls to "0 bps" and the boxes keep their
values; "&Connect" meanwhile fails with "Impossible d'ouvrir COM1" as always. A new
glovesim, with other values, appears under the same name: the boxes show its values with
no "&Connect" (the time from its appearance is printed), and the recording, exported,
holds every frame of channel 1 it sent once opened, none lost.

Usage: test_hotplug_resume.py [BUILD_DIR] (under isolated.sh)
"""
import csv
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Glove, Harness, fail, skip_without_display,  # noqa: E402
                     wire_of_channel)

# The new glove's line is slow enough that two frames of one channel never reach the
# same 10 ms tick, even a late one: every frame of channel 1 is then one sample.
SECOND_RATE = 720


def boxes_text(h, main):
    return [h.text(main, "Canal %d" % n, "text") for n in range(1, 25)]


def rate_bps(h, main):
    text = h.text(main, "Débit")
    return int(text.split()[0]) if text.endswith(" bps") else -1


def connect(h):
    h.menu("&Glove", "&Connect")
    h.press(h.window("Choix du port"), "Connect")
    h.gone("Choix du port")


def check_silence(h, main, since):
    """Once a whole statistics second has passed without the glove: alive, "0 bps", ticks
    counted, and the boxes full and still."""
    while time.monotonic() < since + 1.2:
        time.sleep(0.05)
    h.wait(lambda: h.text(main, "Débit") == "0 bps", 5, "« 0 bps » sans gant")
    before = boxes_text(h, main)
    if not all(before):
        fail("des cases se sont vidées : %r" % before)
    time.sleep(1.1)
    fps = h.text(main, "Fps")
    if not fps.isdigit() or int(fps) < 20:
        fail("les ticks ne continuent pas sans gant (Fps : %r)" % fps)
    after = boxes_text(h, main)
    if after != before:
        fail("les cases ont changé sans gant : %r -> %r" % (before, after))
    print("sans gant : %s, Fps %s, cases gardées %s" % (h.text(main, "Débit"), fps,
                                                        ",".join(after[:6])))
    return after


def export(h, path):
    h.menu("&Fichier", "Enregistrer &Log")
    dialog = h.window("Enregistrer sous")
    h.set_text(dialog, "Nom de fichier :", path)
    h.press(dialog, "Enregistrer")
    h.gone("Enregistrer sous")
    h.wait(lambda: os.path.exists(path + ".csv"), 10, "le journal")
    with open(path + ".csv", newline="") as f:
        return [int(r[1]) for r in csv.reader(f.read().splitlines(), delimiter=";")]


def main():
    skip_without_display()
    with Harness(glovesim_args=["--seed", "1"]) as h:
        main_window = h.window("Chirolab")
        connect(h)
        h.wait(lambda: all(boxes_text(h, main_window)), 30, "les 24 cases remplies")
        h.press(main_window, "Go")
        time.sleep(1.0)

        # Killed: its terminal vanishes at once. Its link, left behind, is removed as udev
        # removes the stable name of a device that is gone: left there, it would name the
        # next terminal to take that number (another run's).
        h.glove.process.send_signal(signal.SIGKILL)
        h.glove.process.wait(10)
        os.unlink(h.glove.link)
        gone = time.monotonic()
        kept = check_silence(h, main_window, gone)

        # "&Connect" while the glove is away: the open fails as it always did.
        connect(h)
        box = h.window("Erreur")
        h.find(box, "Impossible d'ouvrir COM1", "label")
        h.press(box, "OK")
        h.gone("Erreur")

        second_dir = os.path.join(h.tmp, "second")
        os.mkdir(second_dir)
        second = Glove(h.build, second_dir, "--seed", "7", "--rate", SECOND_RATE,
                       link=h.glove.link)
        try:
            appeared = h.wait(lambda: second.events("plug"), 10, "l'apparition du gant")[0]
            shown = h.wait(lambda: boxes_text(h, main_window) != kept and time.monotonic(),
                           30, "les valeurs du nouveau gant sans « Connect »", interval=0.02)
            opened = h.wait(lambda: second.events("reader"), 10, "l'ouverture du gant")[0]
            print("nouveau gant ouvert %.0f ms et affiché %.0f ms après son apparition"
                  % ((opened - appeared) * 1000, (shown - appeared) * 1000))
            if shown - appeared > 5:
                fail("le nouveau gant n'est lu que %.1f s après son apparition"
                     % (shown - appeared))

            # Every box ends up showing a value the new glove sent.
            # The boxes are read before the log, and the log after glovesim's next flush
            # (every 100 ms): whatever they show was sent, and written to the log, by then.
            # Read the other way round, a box refreshed meanwhile would show a value newer
            # than the log read.
            def all_new():
                texts = boxes_text(h, main_window)
                time.sleep(0.2)
                sent = {}
                for _, wire, value in second.good_frames():
                    sent.setdefault(wire, set()).add(str(value))
                return all(texts[n - 1] in sent.get(wire_of_channel(n), ()) for n in
                           range(1, 25))
            h.wait(all_new, 10, "les valeurs du nouveau gant dans les 24 cases")
            h.wait(lambda: rate_bps(h, main_window) > 0, 5, "du débit avec le nouveau gant")

            # The recording went on through the absence: its last samples are every
            # frame of channel 1 the new glove sent, in order, from the first.
            time.sleep(4)
            recorded = export(h, os.path.join(h.tmp, "journal"))
            sent = [v for _, wire, v in second.good_frames() if wire == wire_of_channel(1)]
            split = next((s for s in range(len(recorded))
                          if recorded[s:] == sent[:len(recorded) - s]), None)
            if split is None or len(recorded) - split < 10:
                fail("des trames du nouveau gant manquent à l'enregistrement : fin %r, "
                     "envoyées %r" % (recorded[-12:], sent[:12]))
            print("enregistrement : %d échantillons du premier gant, puis les %d trames du "
                  "canal 1 du nouveau, sans perte" % (split, len(recorded) - split))

            h.menu("&Fichier", "&Quitter")
            status, stderr = h.wait_exit()
            if status != 0:
                fail("statut de sortie %d : %s" % (status, stderr))
        finally:
            second.stop()
    print("ok")


if __name__ == "__main__":
    main()
