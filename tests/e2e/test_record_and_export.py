"""A recording of channel 1 from the simulated glove, exported with "Enregistrer &Log":
the CSV, read with Python's csv module, holds the numbers 1 to 390 and, in order, values
that glovesim sent on that channel (wire channel 3) with a good check byte."""

import csv
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Harness, skip_without_display  # noqa: E402

RECORD_LENGTH = 25000 // 64  # the slider's start position over 64


def sent_values(glove, channel):
    """Values of the frames of a wire channel that glovesim sent with a good check byte."""
    values = [value for _, wire, value in glove.good_frames() if wire == channel]
    assert values, "glovesim logged no frame of channel %d" % channel
    return values


def is_in_order_within(recorded, sent):
    """Every recorded value is one that was sent, and they come in the order sent."""
    position = 0
    for value in recorded:
        while position < len(sent) and sent[position] != value:
            position += 1
        if position == len(sent):
            return False
        position += 1
    return True


def export(h, path):
    h.menu("&Fichier", "Enregistrer &Log")
    dialog = h.window("Enregistrer sous")
    # Through the accessibility bus, as a screen reader user would: the file name box and
    # the "Enregistrer" button. The default extension completes the name.
    # The one file type offered, by its label alone (find raises when no such control
    # shows).
    h.find(dialog, "CSV Excel format", "combo box")
    h.set_text(dialog, "Nom de fichier :", path)
    h.press(dialog, "Enregistrer")
    h.gone("Enregistrer sous")
    h.wait(lambda: os.path.exists(path + ".csv"), 10, "the log file")


def main():
    skip_without_display()
    logs = tempfile.mkdtemp(prefix="chirolab-e2e-log-")
    try:
        with Harness(glovesim_args=["--seed", "3"]) as h:
            main_window = h.window("Chirolab")
            h.menu("&Glove", "&Connect")
            h.press(h.window("Choix du port"), "Connect")
            h.gone("Choix du port")
            h.wait(lambda: h.text(main_window, "Canal 1") != "", 10, "a value on channel 1")

            h.press(main_window, "Go")
            # Channel 1 arrives about 70 times a second: 390 samples take some 6 s, more
            # on a busy machine. Export until the recording is whole, under fresh names.
            rows, raw = [], ""
            deadline = time.monotonic() + 90
            attempt = 0
            while len(rows) < RECORD_LENGTH and time.monotonic() < deadline:
                time.sleep(7 if attempt == 0 else 3)
                attempt += 1
                path = os.path.join(logs, "journal%d" % attempt)
                export(h, path)
                with open(path + ".csv", newline="") as f:
                    raw = f.read()
                rows = list(csv.reader(raw.splitlines(), delimiter=";"))

            assert raw.endswith("\r\n") and raw.count("\r\n") == len(rows), "CR LF lines"
            assert len(rows) == RECORD_LENGTH, len(rows)
            assert all(len(r) == 2 for r in rows), rows[:3]
            numbers = [int(r[0]) for r in rows]
            values = [int(r[1]) for r in rows]
            assert numbers == list(range(1, RECORD_LENGTH + 1)), numbers[:5]
            assert all(1 <= v <= 1022 for v in values), values[:5]
            sent = sent_values(h.glove, 3)
            assert is_in_order_within(values, sent), (values[:10], sent[:10])

            shots = os.environ.get("CHIROLAB_SHOTS")
            if shots:
                h.screenshot(os.path.join(shots, "recording.png"))

            h.menu("&Fichier", "&Quitter")
            status, stderr = h.wait_exit(10)
            assert status == 0, status
    finally:
        shutil.rmtree(logs, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
