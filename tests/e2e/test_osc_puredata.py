"""The OSC output received by Pure Data (pd -nogui), which nobody here wrote, over the
IPv6 loopback: `Chirolab --osc [::1]:PORT`, and a patch that does what the guide tells a
user to do: [netreceive -u -b] into [oscparse] into [print]. Pd must print, about 100
times a second, the 24 channels (values glovesim sent on those wire channels) and the 15
angles, and once a second the three status figures."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oscreceive  # noqa: E402
from harness import Harness, fail, skip_without_display  # noqa: E402

# [r port] -> [listen $1( -> [netreceive -u -b] -> [oscparse] -> [print osc]
PATCH = """#N canvas 0 0 450 300 12;
#X obj 10 10 r port;
#X msg 10 40 listen \\$1;
#X obj 10 70 netreceive -u -b;
#X obj 10 100 oscparse;
#X obj 10 130 print osc;
#X connect 0 0 1 0;
#X connect 1 0 2 0;
#X connect 2 0 3 0;
#X connect 3 0 4 0;
"""


class PureData:
    """pd -nogui with the patch, listening on port; every line it prints is kept with the
    instant it was read."""

    def __init__(self, folder, port):
        patch = os.path.join(folder, "chirolab-osc.pd")
        with open(patch, "w") as f:
            f.write(PATCH)
        self.lines = []
        self.process = subprocess.Popen(
            ["pd", "-nogui", "-noaudio", "-nomidi", "-stderr", "-nosleep", "-send",
             "port %d" % port, "-open", patch],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append((time.monotonic(), line.rstrip("\n")))

    def lists(self, name):
        """[(instant, numbers)] of the lines "osc: list chirolab <name> ..."."""
        prefix = "osc: list chirolab %s" % name
        found = []
        for stamp, line in list(self.lines):
            if line.startswith(prefix + " ") or line == prefix:
                found.append((stamp, [float(v) for v in line[len(prefix):].split()]))
        return found

    def stop(self):
        self.process.terminate()
        self.process.wait(5)
        self._thread.join(2)


def main():
    skip_without_display()
    if not shutil.which("pd"):
        fail("pd introuvable (paquet puredata-core)")
    folder = tempfile.mkdtemp(prefix="chirolab-pd-")
    port = oscreceive.free_udp_port(socket.AF_INET6)
    pd = PureData(folder, port)
    try:
        with Harness(args=["--osc", "[::1]:%d" % port]) as h:
            main_window = h.window("Chirolab")
            h.menu("&Glove", "&Connect")
            h.press(h.window("Choix du port"), "Connect")
            h.gone("Choix du port")
            h.wait(lambda: len(pd.lists("status")) >= 2, 10, "deux /chirolab/status dans Pd")
            time.sleep(1.0)
            h.menu("&Fichier", "&Quitter")
            status, stderr = h.wait_exit()
            h.glove.stop()
            frames = h.glove.good_frames()
            time.sleep(0.3)
    finally:
        pd.stop()
    shutil.rmtree(folder, ignore_errors=True)

    errors = []
    channels = pd.lists("channels")
    angles = pd.lists("angles")
    statuses = pd.lists("status")
    complaints = [line for _, line in pd.lines if "error" in line.lower()]
    if complaints:
        errors.append("Pd se plaint : %s" % complaints[:3])
    per_second = oscreceive.rate([t for t, _ in channels])
    print("Pd : %d listes de canaux (%.1f par seconde), %d d'angles, statuts %s" %
          (len(channels), per_second, len(angles), [v for _, v in statuses]))
    if len(channels) < 150 or abs(len(angles) - len(channels)) > 1:
        errors.append("%d listes de canaux, %d d'angles" % (len(channels), len(angles)))
    if not 50 <= per_second <= 110:
        errors.append("%.1f listes de canaux par seconde" % per_second)
    if any(len(v) != 24 for _, v in channels) or any(len(v) != 15 for _, v in angles):
        errors.append("listes de mauvaise longueur")
    else:
        values = [[int(x) for x in v] for _, v in channels]
        if any(x != int(x) for _, v in channels for x in v):
            errors.append("canaux non entiers")
        faults = oscreceive.unsent_values(values, frames)
        if faults:
            errors.append("valeurs jamais envoyées par le gant : %s" % faults[:5])
        # No calibration: every joint has dynamic 0 and keeps its angle 0.
        if any(x != 0.0 for _, v in angles for x in v):
            errors.append("angles non nuls sans calibration")
    if len(statuses) < 2 or any(len(v) != 3 for _, v in statuses):
        errors.append("statuts %s" % statuses)
    elif not all(v[2] <= v[1] and v[0] > 0 for _, v in statuses):
        errors.append("statuts hors de ce qu'affiche une liaison vivante : %s" % statuses)
    # One bundle a tick: as many lists of channels between two statuses as ticks counted.
    order = []
    for _, line in pd.lines:
        words = line.split()
        if words[:3] == ["osc:", "list", "chirolab"] and len(words) > 3:
            order.append(("/chirolab/" + words[3], [int(float(x)) for x in words[4:]]))
    seconds = oscreceive.bundles_per_second(order)
    print("(Fps, paquets) par seconde :", seconds)
    if any(ticks != count for ticks, count in seconds):
        errors.append("un paquet par cycle attendu, (Fps, paquets) : %s" % seconds)
    if status != 0:
        errors.append("statut de fin %r" % status)
    if stderr.strip():
        errors.append("sortie d'erreur : %r" % stderr[:300])
    if errors:
        fail("; ".join(errors))
    print("ok")


if __name__ == "__main__":
    main()
