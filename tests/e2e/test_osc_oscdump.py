"""The OSC output received by oscdump (liblo-tools), which nobody here wrote.

CHIROLAB_OSC names 127.0.0.1 and a free port where oscdump listens. A calibration file is
opened, the pivot switched on in "C&onfig", the glove connected. Then:
  - nothing is sent before "&Connect" (the time tags all come after it);
  - every tick is one bundle: /chirolab/channels (24 int32) then /chirolab/angles
    (15 float32) under the same time tag, about 100 a second, stamped with the wall clock;
  - every value of /chirolab/channels is one that glovesim's log says it sent on that
    box's wire channel, in the order it sent them;
  - every angle is the feed's formula on the channel value of the same bundle, with the
    calibration of the file (the pivot's only in ticks that brought its channel a value);
  - each /chirolab/status carries the three figures that the connection line shows.
"&Quitter" then ends the program with status 0 and nothing on standard error."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import oscreceive  # noqa: E402
from harness import Harness, fail, skip_without_display  # noqa: E402

# The file's calibration: joint k on channel k + 1, the pivot on channel 15.
ANGLE_MAX = [60 + 2 * k for k in range(14)] + [12]
MINIMUM = [100 + 10 * k for k in range(14)] + [150]
DYNAMIC = [500 + 7 * k for k in range(14)] + [640]


def write_calibration(path):
    lines = []
    for i in range(15):
        lines += ["[Articulation %d]" % i, "Mame=j%d" % i, "AN=%d" % (i + 1),
                  "Min=%d" % MINIMUM[i], "Max=%d" % (MINIMUM[i] + DYNAMIC[i]),
                  "Range=%d" % DYNAMIC[i], "Angle_Max=%d" % ANGLE_MAX[i]]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def start_oscdump(folder):
    """oscdump on a free port of 127.0.0.1, writing line by line into a file."""
    for _ in range(5):
        port = oscreceive.free_udp_port()
        path = os.path.join(folder, "oscdump-%d.txt" % port)
        out = open(path, "w")
        process = subprocess.Popen(["oscdump", "-L", str(port)], stdout=out,
                                   stderr=subprocess.STDOUT)
        time.sleep(0.3)
        if process.poll() is None:
            return port, process, path
        out.close()  # taken meanwhile: another port
    fail("oscdump ne démarre pas")


def statuses(path):
    return [m for m in oscreceive.read_oscdump(path) if m[1] == "/chirolab/status"]


def check_connection_line(h, main, path):
    """Three times: once a status arrives and the line has had time to show, the line
    must read the status's three figures (no other status arriving meanwhile)."""
    matched = []
    for _ in range(3):
        count = len(statuses(path))
        h.wait(lambda: len(statuses(path)) > count, 5, "un message /chirolab/status")
        time.sleep(0.3)
        shown = oscreceive.connection_line(h, main)
        after = statuses(path)
        if len(after) != count + 1:
            continue  # a second status came by: no clean reading this time
        if shown != tuple(after[-1][3]):
            fail("ligne de connexion %s, /chirolab/status %s" % (shown, after[-1][3]))
        matched.append(shown)
    if len(matched) < 2:
        fail("trop peu de lectures nettes de la ligne de connexion : %s" % matched)
    return matched


def check_bundles(dump, frames, connected_at):
    errors = []
    messages = [m for m in dump if m[1] != "/chirolab/status"]
    pairs = []
    for k in range(0, len(messages) - 1, 2):
        channels, angles = messages[k], messages[k + 1]
        if (channels[1], angles[1]) != ("/chirolab/channels", "/chirolab/angles") or \
                channels[0] != angles[0]:
            errors.append("paquet %d mal formé : %s / %s" % (k // 2, channels[:3], angles[:3]))
            break
        if channels[2] != "i" * 24 or angles[2] != "f" * 15:
            errors.append("types %s / %s" % (channels[2], angles[2]))
            break
        pairs.append((channels[0], channels[3], angles[3]))
    if len(pairs) < 200:
        errors.append("%d paquets seulement" % len(pairs))
        return errors
    stamps = [t for t, _, _ in pairs]
    per_second = oscreceive.rate(stamps)
    print("%d paquets /chirolab/channels + /chirolab/angles, %.1f par seconde" %
          (len(pairs), per_second))
    # Exactly one bundle a tick: as many between two statuses as the second status counts
    # ticks. About 100 a second unless the machine is too loaded to tick on time.
    seconds = oscreceive.bundles_per_second([(m[1], m[3]) for m in dump])
    print("(Fps, paquets) par seconde :", seconds)
    if len(seconds) < 3 or any(ticks != count for ticks, count in seconds):
        errors.append("un paquet par cycle attendu, (Fps, paquets) : %s" % seconds)
    if not 50 <= per_second <= 102:
        errors.append("%.1f paquets par seconde" % per_second)
    if any(b < a for a, b in zip(stamps, stamps[1:])):
        errors.append("étiquettes de temps qui reculent")
    if stamps[0] < connected_at - 0.05:
        errors.append("envoi avant « Connect » (%.3f s avant)" % (connected_at - stamps[0]))
    if abs(stamps[-1] - time.time()) > 60:
        errors.append("étiquette de temps loin de l'horloge : %.0f" % stamps[-1])

    faults = oscreceive.unsent_values([c for _, c, _ in pairs], frames)
    if faults:
        errors.append("valeurs jamais envoyées par le gant (canal, valeur) : %s" % faults[:5])
    if not any(all(v != 0 for v in c) for _, c, _ in pairs):
        errors.append("jamais les 24 canaux remplis")

    wrong, fresh_pivots = [], 0
    previous = [0] * 24
    for _, channels, angles in pairs:
        for k in range(14):
            sample = channels[k]
            expected = 0.0 if sample == 0 else oscreceive.joint_angle(
                ANGLE_MAX[k], MINIMUM[k], DYNAMIC[k], sample)
            if abs(angles[k] - expected) > 2e-6 * max(1.0, abs(expected)):
                wrong.append((k, sample, angles[k], expected))
        pivot_sample = channels[14]
        expected = 0.0 if pivot_sample == 0 else oscreceive.pivot_angle(
            ANGLE_MAX[14], MINIMUM[14], DYNAMIC[14], pivot_sample)
        close = abs(angles[14] - expected) <= 2e-6 * max(1.0, abs(expected))
        if pivot_sample != previous[14]:
            # A new value on the pivot's channel: this tick brought it, the pivot follows.
            fresh_pivots += 1
            if not close:
                wrong.append((14, pivot_sample, angles[14], expected))
        elif not close and angles[14] != 0.0:
            wrong.append((14, pivot_sample, angles[14], expected))
        previous = channels
    if wrong:
        errors.append("angles hors formule (articulation, échantillon, reçu, attendu) : %s"
                      % wrong[:5])
    if fresh_pivots < 50:
        errors.append("le pivot n'a suivi que %d fois" % fresh_pivots)
    return errors


def main():
    skip_without_display()
    if not shutil.which("oscdump"):
        fail("oscdump introuvable (paquet liblo-tools)")
    folder = tempfile.mkdtemp(prefix="chirolab-oscdump-")
    port, dump_process, dump_path = start_oscdump(folder)
    try:
        with Harness(extra_env={"CHIROLAB_OSC": "127.0.0.1:%d" % port}) as h:
            main_window = h.window("Chirolab")
            calibration = os.path.join(h.tmp, "gant.cal")
            write_calibration(calibration)
            h.menu("&Fichier", "&Ouvrir une Calibration")
            dialog = h.window("Ouvrir")
            h.set_text(dialog, "Nom de fichier :", calibration)
            h.press(dialog, "Ouvrir")
            h.gone("Ouvrir")
            # "C&onfig" shows the file's table; OK keeps it and switches the pivot on.
            h.menu("&Glove", "C&onfig")
            config = h.window("Configuration des Entrées")
            if h.text(config, "AN 3") != "3" or h.text(config, "Angle_max 3") != "64":
                fail("la calibration du fichier n'est pas chargée")
            box = harness.find(config, "check box", None)
            if not box.getState().contains(harness.atspi().STATE_CHECKED):
                harness.press(box)
            h.press(config, "OK")
            h.gone("Configuration des Entrées")
            time.sleep(0.5)
            if oscreceive.read_oscdump(dump_path):
                fail("des paquets OSC avant « Connect »")

            connected_at = time.time()
            h.menu("&Glove", "&Connect")
            h.press(h.window("Choix du port"), "Connect")
            h.gone("Choix du port")
            lines = check_connection_line(h, main_window, dump_path)
            print("ligne de connexion = /chirolab/status :", lines)
            time.sleep(1.0)
            h.menu("&Fichier", "&Quitter")
            status, stderr = h.wait_exit()
            h.glove.stop()
            frames = h.glove.good_frames()
    finally:
        time.sleep(0.2)
        dump_process.terminate()
        dump_process.wait(5)
    dump = oscreceive.read_oscdump(dump_path)
    shutil.rmtree(folder, ignore_errors=True)

    errors = check_bundles(dump, frames, connected_at)
    if status != 0:
        errors.append("statut de fin %r" % status)
    if stderr.strip():
        errors.append("sortie d'erreur : %r" % stderr[:300])
    if errors:
        fail("; ".join(errors))
    print("ok")


if __name__ == "__main__":
    main()
