"""The OSC output to a multicast group on the loopback interface, with two receivers at
once: `Chirolab --osc GROUP:PORT --osc-iface lo`. Both receivers get the same datagrams,
one bundle a tick and one status a second, with a time to live of 1 (nothing asked
otherwise)."""

import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oscreceive  # noqa: E402
from harness import Harness, fail, skip_without_display  # noqa: E402


def main():
    skip_without_display()
    # A group of its own for each run, so that runs in parallel never hear each other.
    group = "239.255.%d.%d" % (random.randint(1, 254), random.randint(1, 254))
    receiver = oscreceive.Receiver.on_group(group, 2)
    try:
        with Harness(args=["--osc", "%s:%d" % (group, receiver.port()),
                           "--osc-iface", "lo"]) as h:
            h.window("Chirolab")
            h.menu("&Glove", "&Connect")
            h.press(h.window("Choix du port"), "Connect")
            h.gone("Choix du port")
            h.wait(lambda: sum(1 for m in oscreceive.messages_of(receiver.datagrams[1])
                               if m[2] == "/chirolab/status") >= 2, 10,
                   "deux /chirolab/status sur le groupe")
            h.menu("&Fichier", "&Quitter")
            status, stderr = h.wait_exit()
            time.sleep(0.2)
    finally:
        receiver.close()

    errors = []
    first, second = receiver.datagrams
    common = min(len(first), len(second))
    print("groupe %s : %d et %d datagrammes" % (group, len(first), len(second)))
    if common < 150:
        errors.append("%d datagrammes seulement" % common)
    if [d for _, d, _ in first[:common]] != [d for _, d, _ in second[:common]]:
        errors.append("les deux récepteurs n'ont pas reçu la même chose")
    ttls = {ttl for _, _, ttl in first + second}
    if ttls != {1}:
        errors.append("durées de vie %s au lieu de 1" % ttls)
    messages = oscreceive.messages_of(first)
    bundles = [m for m in messages if m[2] == "/chirolab/channels"]
    per_second = oscreceive.rate([tag for _, tag, _, _ in bundles])
    print("%.1f paquets par seconde" % per_second)
    seconds = oscreceive.bundles_per_second([(m[2], m[3]) for m in messages])
    print("(Fps, paquets) par seconde :", seconds)
    if len(seconds) < 2 or any(ticks != count for ticks, count in seconds):
        errors.append("un paquet par cycle attendu, (Fps, paquets) : %s" % seconds)
    if not 50 <= per_second <= 102:
        errors.append("%.1f paquets par seconde" % per_second)
    if any(len(m[3]) != 24 for m in bundles):
        errors.append("/chirolab/channels sans ses 24 valeurs")
    if status != 0:
        errors.append("statut de fin %r" % status)
    if stderr.strip():
        errors.append("sortie d'erreur : %r" % stderr[:300])
    if errors:
        fail("; ".join(errors))
    print("ok")


if __name__ == "__main__":
    main()
