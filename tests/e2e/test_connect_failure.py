"""Chirolab with no glove on COM1: "&Connect" tells "Impossible d'ouvrir COM1" in a message
box, starts nothing, and the program goes on and quits normally."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Harness, skip_without_display  # noqa: E402


def main():
    skip_without_display()
    with Harness(start_glove=False) as h:
        main_window = h.window("Chirolab")
        h.menu("&Glove", "&Connect")
        h.press(h.window("Choix du port"), "Connect")
        box = h.window("Erreur")
        h.find(box, "Impossible d'ouvrir COM1", "label")
        h.press(box, "OK")
        h.gone("Erreur")
        time.sleep(1.2)  # a statistics tick would have come by now
        assert h.text(main_window, "Débit") == "Not Connected"
        assert h.text(main_window, "Fps") == ""
        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit()
        assert status == 0, status
        assert stderr.strip() == "", stderr
    print("ok")


if __name__ == "__main__":
    main()
