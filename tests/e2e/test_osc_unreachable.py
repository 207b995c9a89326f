"""OSC destinations that give nothing to send to, or nobody to hear:
  - a name that cannot be resolved: one French message box over the main window at
    start; once it is closed the program runs as usual without OSC;
  - a port nobody listens on: the ticks go on at their rate (about 100 a second on the
    connection line), and nothing is reported."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oscreceive  # noqa: E402
from harness import Harness, fail, skip_without_display  # noqa: E402

NAME = "hote-inexistant.invalid"


def connect_and_count(h, main, seconds):
    """Connects, then reads "Fps" once a second for that many seconds."""
    h.menu("&Glove", "&Connect")
    h.press(h.window("Choix du port"), "Connect")
    h.gone("Choix du port")
    h.wait(lambda: h.text(main, "Fps").isdigit(), 10, "le premier « Fps »")
    counts = []
    for _ in range(seconds):
        time.sleep(1.0)
        counts.append(int(h.text(main, "Fps")))
    return counts


def unresolvable():
    with Harness(args=["--osc", NAME + ":9000"]) as h:
        main = h.window("Chirolab")
        box = h.window("Erreur")
        h.find(box, "Impossible d'envoyer les données en OSC vers « %s:9000 » : hôte "
               "introuvable « %s » (nom d'hôte inconnu).\nChirolab continue sans OSC."
               % (NAME, NAME), "label")
        h.press(box, "OK")
        h.gone("Erreur")
        counts = connect_and_count(h, main, 2)
        if h._showing_window("Erreur"):
            fail("un second message")
        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit()
    print("nom introuvable : Fps", counts)
    if max(counts) < 80:
        fail("le programme ne tourne pas après le message : Fps %s" % counts)
    if status != 0 or stderr.strip():
        fail("fin %r, sortie d'erreur %r" % (status, stderr[:300]))


def nobody_listening():
    port = oscreceive.free_udp_port()
    with Harness(args=["--osc", "127.0.0.1:%d" % port]) as h:
        main = h.window("Chirolab")
        counts = connect_and_count(h, main, 4)
        if h._showing_window("Erreur"):
            fail("un message alors que personne n'écoute")
        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit()
    print("personne à l'écoute : Fps", counts)
    # A slow second may be the loaded machine's; a tick waiting on the network drags
    # every second down.
    if statistics.median(counts) < 80 or min(counts) == 0:
        fail("Fps loin de 100 sans récepteur : %s" % counts)
    if status != 0 or stderr.strip():
        fail("fin %r, sortie d'erreur %r" % (status, stderr[:300]))


def main():
    skip_without_display()
    unresolvable()
    nobody_listening()
    print("ok")


if __name__ == "__main__":
    main()
