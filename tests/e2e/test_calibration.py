"""A whole range-finding run against the simulated glove.

Connects, gives the 15 joints channels through "C&onfig", runs "C&alibrate" >
"&Commencer", and checks that the grid's minima and maxima are those of the values
glovesim sent (its log) on each joint's wire channel while the range-finding dialog was
open. Screenshots of the three dialogs go to $CHIROLAB_SHOTS when it is set.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (JOINT_CHANNELS, Failure, Harness, skip_without_display,  # noqa: E402
                     wire_of_channel)

JOINT_NAMES = ["Auriculaire1", "Auriculaire2", "Auriculaire3", "Annulaire1", "Annulaire2",
               "Annulaire3", "Majeur1", "Majeur2", "Majeur3", "Index1", "Index2", "Index3",
               "Pouce1", "Pouce2", "Pivot 1"]
# A frame counts in the tick after it was written, and the grid is seen a little after the
# dialog closed: the edges of the window get this slack.
EDGE_S = 0.15
CONFIG = "Configuration des Entrées"


def shot(h, name):
    shots = os.environ.get("CHIROLAB_SHOTS")
    if shots:
        time.sleep(0.5)
        h.screenshot(os.path.join(shots, name))


def run(h):
    main_window = h.window("Chirolab")
    h.menu("&Glove", "&Connect")
    h.press(h.window("Choix du port"), "Connect")
    h.gone("Choix du port")
    h.wait(lambda: h.text(main_window, "Canal 1") != "", 30, "the glove's values")

    # "C&onfig": channels 1..15, largest bends for every joint.
    h.menu("&Glove", "C&onfig")
    config = h.window(CONFIG)
    edits = ["AN %d" % k for k in range(1, 15)] + ["Angle_max %d" % k for k in range(1, 15)]
    # Texts set by the program reach the boxes within a display frame.
    h.wait(lambda: all(h.text(config, name) == "0" for name in edits + ["AN Pivot 1"]), 30,
           "0 in every box of the configuration")
    for k in range(14):
        h.set_text(config, "AN %d" % (k + 1), str(JOINT_CHANNELS[k]))
        h.set_text(config, "Angle_max %d" % (k + 1), "90")
    h.set_text(config, "AN Pivot 1", str(JOINT_CHANNELS[14]))
    h.set_text(config, "Angle_max Pivot 1", "10")
    shot(h, "config.png")
    h.press(config, "OK")
    h.gone(CONFIG)

    # "C&alibrate": samples count from the opening, the bar moves from "&Commencer".
    h.menu("&Glove", "C&alibrate")
    opened = time.monotonic()
    range_dlg = h.window("Etalonnage")
    bar = h.find(range_dlg, "Progression de l'étalonnage", "progress bar")
    time.sleep(1.0)
    assert bar.queryValue().currentValue == 0, "the bar moved before Commencer"
    shot(h, "range.png")
    started = time.monotonic()
    h.press(range_dlg, "Commencer")
    seen = set()
    grid_dlg = None
    halfway = None
    while grid_dlg is None and time.monotonic() - started < 60:
        try:
            seen.add(int(bar.queryValue().currentValue))
        except Exception:
            pass
        if os.environ.get("CHIROLAB_SHOTS") and seen and max(seen) >= 50 and not halfway:
            halfway = h.screenshot(os.path.join(os.environ["CHIROLAB_SHOTS"], "running.png"))
        try:
            grid_dlg = h.window("Calibration", timeout=0.05)
        except Failure:
            grid_dlg = None
    closed = time.monotonic()
    assert grid_dlg is not None, "the grid did not open"
    duration = closed - started
    print("bar: %.2f s from Commencer to the grid, positions seen %d..%d (%d of them)"
          % (duration, min(seen), max(seen), len(seen)))
    # 100 steps on ticks 1, 8, 15... of each second of 100 ticks: 6.65 s at the least.
    assert duration >= 6.4, "the run ended too early: %.2f s" % duration
    assert max(seen) <= 99, "the bar showed %d" % max(seen)
    assert max(seen) >= 90, "the bar stopped at %d" % max(seen)

    h.press(grid_dlg, "Affiche Info")
    table_acc = h.find(grid_dlg, "Table de calibration", "table")
    table = table_acc.queryTable()
    h.wait(lambda: table.getAccessibleAt(0, 0).name != "", 5, "the grid's cells")
    rows = []
    for row in range(15):
        cells = [table.getAccessibleAt(row, col).name for col in range(table.nColumns)]
        header = table.getRowHeader(row)
        rows.append((header.name if header is not None else None, cells))
    shot(h, "grid.png")
    h.press(grid_dlg, "OK")
    h.gone("Calibration")

    # What glovesim sent: its log is whole once it has ended.
    h.glove.stop()
    frames = h.glove.good_frames()
    errors = []
    for joint, (name, cells) in enumerate(rows):
        wire = wire_of_channel(JOINT_CHANNELS[joint])
        sent = [(t, v) for t, c, v in frames if c == wire and 0 < v < 1023]
        outer = [v for t, v in sent if opened - EDGE_S <= t <= closed]
        # A read that holds two or three frames of one channel (a late tick) publishes only
        # its last one: an extreme can give way to one of the next two values sent.
        inner_low, inner_high = [], []
        for i, (t, v) in enumerate(sent):
            if opened + EDGE_S <= t <= closed - 1.0:
                following = [w for _, w in sent[i:i + 3]]
                inner_low.append(max(following))
                inner_high.append(min(following))
        inner = inner_low
        if not inner:
            errors.append("%s: no frame of wire channel %d" % (JOINT_NAMES[joint], wire))
            continue
        got_min, got_max, dynamic, an, angle_max = (int(x) for x in cells[:5])
        low, high = min(inner_low), max(inner_high)
        print("%-12s wire %2d  min %4d (sent %4d..%4d)  max %4d (sent %4d..%4d)"
              % (name, wire, got_min, min(outer), low, got_max, high, max(outer)))
        if name is not None and name != JOINT_NAMES[joint]:
            errors.append("row %d: name %r" % (joint + 1, name))
        if got_min not in outer or not min(outer) <= got_min <= low:
            errors.append("%s: min %d not in %d..%d" % (name, got_min, min(outer), low))
        if got_max not in outer or not high <= got_max <= max(outer):
            errors.append("%s: max %d not in %d..%d" % (name, got_max, high, max(outer)))
        if dynamic != got_max - got_min or an != JOINT_CHANNELS[joint]:
            errors.append("%s: Dynamique %d or AN %d wrong" % (name, dynamic, an))
        if angle_max != (10 if joint == 14 else 90):
            errors.append("%s: Angle_Max %d" % (name, angle_max))
    assert not errors, "; ".join(errors)


def main():
    skip_without_display()
    with Harness() as h:
        run(h)
    print("ok")


if __name__ == "__main__":
    main()
