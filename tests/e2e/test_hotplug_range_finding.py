"""A glove unplugged in the middle of a range-finding run, and plugged back under the same
name before its end.

While the glove is away the run goes on (its bar keeps moving, the window answers), it
just gets no fresh values; the glove that comes back is read again with no "&Connect",
the run ends by itself and the grid shows, for every joint, extremes that one of the two
devices sent on its channel (never a 0, never the start values 1024 and 0).

Usage: test_hotplug_range_finding.py [BUILD_DIR] (under isolated.sh)
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (JOINT_CHANNELS, Glove, Program, build_dir, data_dir, fail,  # noqa: E402
                     find, press, program_path, skip_without_display, snapshot, wait_for,
                     wire_of_channel, work_dir)


def main():
    skip_without_display()
    build = build_dir()
    work = work_dir()
    first = Glove(build, work, "--seed", "4", "--linger", 60)
    second = None
    program = None
    try:
        program = Program(program_path(build), first.link, data_dir(build))
        program.connect()
        boxes = program.channel_boxes()
        wait_for(lambda: all(snapshot(boxes)), 30, "les 24 cases remplies")
        program.configure()

        range_dlg = program.dialog("Glove", "a", "Etalonnage")
        bar = find(range_dlg, "progress bar", None)
        press(find(range_dlg, "push button", "Commencer"))
        wait_for(lambda: bar.queryValue().currentValue >= 5, 20, "la barre en marche")

        first.stop()  # its terminal vanishes and its link goes, as udev removes one
        wait_for(lambda: not os.path.exists(first.link), 10, "le gant débranché")
        # Without the glove the run goes on: the bar still moves, no freeze.
        time.sleep(1.0)
        at = bar.queryValue().currentValue
        time.sleep(1.0)
        later = bar.queryValue().currentValue
        if not later > at:
            fail("l'étalonnage s'est figé sans gant (barre %d puis %d)" % (at, later))
        print("sans gant : barre de %d à %d en 1 s" % (at, later))
        kept = snapshot(boxes)

        os.mkdir(os.path.join(work, "second"))
        second = Glove(build, os.path.join(work, "second"), "--seed", "9", link=first.link)
        wait_for(lambda: snapshot(boxes) != kept, 10, "les valeurs du gant rebranché")
        grid = wait_for(lambda: program.window("Calibration"), 40, "la grille de calibration")
        press(find(grid, "push button", "Affiche Info"))
        table = find(grid, "table", "Table de calibration").queryTable()
        wait_for(lambda: table.getAccessibleAt(0, 0).name != "", 5, "les cases de la grille")
        rows = [[table.getAccessibleAt(row, col).name for col in range(3)] for row in range(15)]
        press(find(grid, "push button", "OK"))
        program.closed("Calibration")
        status = program.quit()
        if status != 0:
            fail("statut de sortie %d" % status)

        second.stop()
        sent = {}
        for glove in (first, second):
            for _, wire, value in glove.good_frames():
                if 0 < value < 1023:
                    sent.setdefault(wire, set()).add(value)
        errors = []
        for joint, cells in enumerate(rows):
            low, high, dynamic = (int(c) for c in cells)
            values = sent.get(wire_of_channel(JOINT_CHANNELS[joint]), set())
            if low not in values or high not in values or low > high or dynamic != high - low:
                errors.append("articulation %d : min %d, max %d, dynamique %d"
                              % (joint + 1, low, high, dynamic))
        if errors:
            fail("grille : " + "; ".join(errors))
        print("grille : %s" % " ".join("%s-%s" % (r[0], r[1]) for r in rows[:5]))
    finally:
        if program is not None:
            program.stop()
        first.stop()
        if second is not None:
            second.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
