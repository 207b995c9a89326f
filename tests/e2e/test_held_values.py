#!/usr/bin/python3
"""Values whose frames read in more than one way, in the channel boxes of the real window.

glovesim holds some of the glove's wire channels (--hold) at values whose frame has a
byte 0x00 or ',' where the plain reading of the format expects something else: a check
byte ',' (796 on wire channel 13, the box "Canal 9"), a check byte 0, a low byte 0 or ',',
the bytes 01 ','. Each of those boxes must show its held value, and only it, while the
other boxes follow the hand.

Then the glove as scripts/run starts it (no scenario option; here with its log): the
24 boxes fill and follow the hand, every value shown is one glovesim sent on the box's
wire channel with a good check byte, and the hand's values that read in more than one
way, which glovesim now sends as they are, reach the boxes too.

A screenshot of the held values goes to $CHIROLAB_SHOTS when it is set.

Usage: test_held_values.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import os
import time

from glovelog import reads_in_more_than_one_way
from harness import Session, build_dir, fail, screenshot, snapshot, wait_for, wire_of_channel

# Box "Canal n" -> the value its wire channel is held at.
HELD = {
    9: 796,   # wire 13: check byte ','
    1: 256,   # wire 3: low byte 0
    2: 44,    # wire 4: low byte ','
    3: 300,   # wire 5: bytes 01 ','
    4: 512,   # wire 6: low byte 0
    5: 248,   # wire 7: check byte 0
    7: 33,    # wire 11: check byte ','
}
WATCH_S = 1.5


def held_boxes(build):
    options = []
    for box, value in sorted(HELD.items()):
        wire = wire_of_channel(box)
        if not reads_in_more_than_one_way(wire, value):
            fail("canal %d : %d se lit d'une seule façon sur le canal %d" % (box, value, wire))
        options += ["--hold", "%d=%d" % (wire, value)]
    with Session(build, glove_options=["--seed", 5] + options) as session:
        program, glove = session.program, session.glove
        program.connect()
        boxes = program.channel_boxes()
        wanted = {box: str(value) for box, value in HELD.items()}
        wait_for(lambda: all(snapshot(boxes)[box - 1] == v for box, v in wanted.items()), 10,
                 "les valeurs tenues dans leurs cases")
        others = [set() for _ in range(24)]
        wrong = set()
        reads = 0
        end = time.monotonic() + WATCH_S
        while time.monotonic() < end:
            texts = snapshot(boxes)
            reads += 1
            for n, text in enumerate(texts, 1):
                if n in wanted:
                    if text != wanted[n]:
                        wrong.add("canal %d : %r au lieu de %s" % (n, text, wanted[n]))
                elif text:
                    others[n - 1].add(text)
            time.sleep(0.02)
        if not program.alive():
            fail("le programme s'est arrêté")
        if os.environ.get("CHIROLAB_SHOTS"):
            screenshot(os.path.join(os.environ["CHIROLAB_SHOTS"], "held.png"))
        program.stop()
        glove.stop()
        if wrong:
            fail("cases tenues : " + "; ".join(sorted(wrong)))
        moving = sum(1 for values in others if len(values) >= 3)
        print("valeurs tenues montrées : %s ; %d lectures des cases, %d cases libres en "
              "mouvement" % (", ".join("canal %d = %d" % kv for kv in sorted(HELD.items())),
                             reads, moving))
        if moving < 24 - len(HELD) - 2:
            fail("les cases libres ne suivent pas la main (%d en mouvement)" % moving)
        # The log says the held channels carried nothing else.
        for _, wire, value, good in glove.frames():
            for box, held in HELD.items():
                if wire == wire_of_channel(box) and value != held:
                    fail("canal %d de la ligne envoyé à %d" % (wire, value))


def default_glove(build):
    with Session(build) as session:
        program, glove = session.program, session.glove
        program.connect()
        boxes = program.channel_boxes()
        wait_for(lambda: all(snapshot(boxes)), 10, "valeurs du gant dans les 24 cases")
        shown = [set() for _ in range(24)]
        ambiguous_shown = set()

        def look():
            for n, text in enumerate(snapshot(boxes), 1):
                if not text:
                    continue
                shown[n - 1].add(text)
                if text.isdigit() and reads_in_more_than_one_way(wire_of_channel(n), int(text)):
                    ambiguous_shown.add((n, int(text)))
            return len(ambiguous_shown) >= 3 and sum(len(s) for s in shown) >= 24 * 5

        # The hand passes through such values all the time; three of them seen in the
        # boxes, along with enough of the others, end the watch.
        wait_for(look, 30, "des valeurs qui se lisent de plusieurs façons dans les cases",
                 interval=0.02)
        if not program.alive():
            fail("le programme s'est arrêté")
        program.stop()
        glove.stop()

        good = {}
        ambiguous_sent = 0
        for _, wire, value, ok in glove.frames():
            if ok and 0 < value < 1023:
                good.setdefault(wire, set()).add(str(value))
                ambiguous_sent += reads_in_more_than_one_way(wire, value)
        errors = []
        for n in range(1, 25):
            unsent = shown[n - 1] - good.get(wire_of_channel(n), set())
            if unsent:
                errors.append("canal %d : %s jamais envoyés" % (n, ", ".join(sorted(unsent))))
        if errors:
            fail("gant par défaut : " + "; ".join(errors))
        print("gant par défaut : %d valeurs distinctes vues, dont %s qui se lisent de plusieurs "
              "façons ; %d trames de ce genre envoyées"
              % (sum(len(s) for s in shown),
                 ", ".join("canal %d = %d" % kv for kv in sorted(ambiguous_shown)),
                 ambiguous_sent))


def main():
    build = build_dir()
    held_boxes(build)
    default_glove(build)
    print("OK")


if __name__ == "__main__":
    main()
