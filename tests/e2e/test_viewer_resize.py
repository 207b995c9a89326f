#!/usr/bin/python3
"""The 3D view after a resize, with nothing else happening: whole at its new size.

"&Main 3D" opens the view (no glove: nothing moves), then the 3D window is taken from
800 x 600 to 1000 x 700 and back, as a user dragging its border would, and nothing else is
done. Each time the window's pixels, read from the screen once they stay the same, must
show the hand where the new size puts it: the projection keeps the vertical field of
view, so the hand of the 800 x 600 picture grows by the ratio of the heights about the
window's centre (not cut at the old width, not shifted by the change of height); and they
must be those the window shows once two camera keys ("4" then "6", which move the eye and
put it back) have redrawn it.

Usage: test_viewer_resize.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import os
import shutil
import subprocess
import tempfile
import time

import harness

BUILD = harness.build_dir()


def settled(window, folder, size):
    """The window's pixels once two reads 0.3 s apart agree and it has that size."""
    previous = None
    for attempt in range(40):
        shot = harness.grab(window, os.path.join(folder, "vue%d.png" % attempt))
        if (shot[0], shot[1]) == size and shot == previous:
            return shot
        previous = shot
        time.sleep(0.3)
    harness.fail("la fenêtre 3D ne se stabilise pas à %dx%d (%dx%d)" %
                 (size[0], size[1], previous[0], previous[1]))


PANEL_RIGHT = 5 + 175 + 5  # the angle panel and its margin, from the left


def hand_box(shot):
    """(left, top, right, bottom) of the lit pixels right of the panel, from the top left."""
    width, height, rgb = shot
    left, top, right, bottom = width, height, -1, -1
    for y in range(height):
        row = y * width * 3
        for x in range(PANEL_RIGHT, width):
            i = row + x * 3
            if rgb[i] + rgb[i + 1] + rgb[i + 2] > 40:
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
    return left, top, right, bottom


def expected_box(rest_box, size):
    """Where the hand of the 800 x 600 picture lands at size: scaled by the ratio of heights
    about the centre; an edge cut by the old window stays cut by the new one."""
    scale = size[1] / 600.0
    left, top, right, bottom = rest_box
    def at(v, centre_old, centre_new, last_old, last_new):
        return last_new if v == last_old else round(centre_new + (v - centre_old) * scale)
    return (at(left, 400, size[0] / 2, 799, size[0] - 1), at(top, 300, size[1] / 2, 599, size[1] - 1),
            at(right, 400, size[0] / 2, 799, size[0] - 1),
            at(bottom, 300, size[1] / 2, 599, size[1] - 1))


def main():
    harness.skip_without_display()
    work = tempfile.mkdtemp(prefix="chirolab-resize-")
    program = harness.Program(harness.program_path(BUILD), os.path.join(work, "pas-de-gant"),
                              harness.data_dir(BUILD))
    try:
        window = program.open_viewer()
        rest_box = hand_box(settled(window, work, (800, 600)))
        print("main à 800x600 :", rest_box)
        for size in ((1000, 700), (800, 600), (1000, 700)):
            subprocess.run(["xdotool", "windowsize", str(window), str(size[0]), str(size[1])],
                           check=True)
            after_resize = settled(window, work, size)
            box, expected = hand_box(after_resize), expected_box(rest_box, size)
            if any(abs(a - b) > 6 for a, b in zip(box, expected)):
                harness.fail("à %dx%d la main occupe %s au lieu de %s : image coupée ou décalée"
                             % (size[0], size[1], box, expected))
            harness.keys(harness.VIEWER_TITLE, "4", "6", pause=0.2)
            redrawn = settled(window, work, size)
            if after_resize[2] != redrawn[2]:
                changed = sum(1 for i in range(0, len(redrawn[2]), 3)
                              if after_resize[2][i:i + 3] != redrawn[2][i:i + 3])
                harness.fail("après le passage à %dx%d, %d pixels diffèrent de l'image "
                             "redessinée" % (size[0], size[1], changed))
            print("%dx%d : image entière" % size)
        program.ask_quit()
        status = program.wait_exit(15)
        if status != 0:
            harness.fail("statut de fin %r" % status)
    finally:
        program.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("OK")


if __name__ == "__main__":
    main()
