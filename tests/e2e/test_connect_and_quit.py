"""Chirolab on the simulated glove: connect through the port dialog as an operator would,
watch the 24 channel boxes fill and the statistics line update, then "&Quitter"."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Harness, skip_without_display  # noqa: E402


def main():
    skip_without_display()
    with Harness() as h:
        main_window = h.window("Chirolab")
        assert h.text(main_window, "Débit") == "Not Connected"
        assert h.text(main_window, "Longueur d'enregistrement") == "25000"
        assert all(h.text(main_window, "Canal %d" % n) == "" for n in range(1, 25))

        h.menu("&Glove", "&Connect")
        port = h.window("Choix du port")
        assert h.checked(port, "COM 1", "radio button")
        assert not h.checked(port, "COM 2", "radio button")
        h.press(port, "Connect")
        h.gone("Choix du port")

        def all_channels():
            values = [h.text(main_window, "Canal %d" % n) for n in range(1, 25)]
            return values if all(values) else None
        values = h.wait(all_channels, what="every channel box to show a value")
        for n, v in enumerate(values, 1):
            assert re.fullmatch(r"\d+", v) and 1 <= int(v) <= 1022, (n, v)

        def statistics():
            rate = h.text(main_window, "Débit")
            fps = h.text(main_window, "Fps")
            refresh = h.text(main_window, "Fréquence de rafraîchissement")
            m = re.fullmatch(r"(\d+) bps", rate)
            if not m or not re.fullmatch(r"\d+", fps):
                return None
            r = re.fullmatch(r"Freq de rafraîchissement : (\d+) Hz", refresh)
            assert r, refresh
            return int(m.group(1)), int(fps), int(r.group(1))
        rate, fps, refresh = h.wait(statistics, what="the statistics line")
        # glovesim paces a 115200-baud line: about 11520 bytes a second.
        assert rate > 0 and fps > 0 and refresh <= fps, (rate, fps, refresh)

        # The line is rewritten every second and the values keep moving.
        first = (h.text(main_window, "Fps"), h.text(main_window, "Débit"), values)
        h.wait(lambda: (h.text(main_window, "Fps"), h.text(main_window, "Débit"),
                        all_channels()) != first, what="the next second's figures")

        shots = os.environ.get("CHIROLAB_SHOTS")
        if shots:
            time.sleep(1.2)
            h.screenshot(os.path.join(shots, "connected.png"))

        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit()
        assert status == 0, status
        assert stderr.strip() == "", stderr
    print("ok")


if __name__ == "__main__":
    main()
