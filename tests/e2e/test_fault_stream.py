#!/usr/bin/python3
"""Hostile streams at full line rate: only values of frames with a good check byte show.

Each scenario runs glovesim with its options for a few seconds while the 24 channel
boxes are read back many times a second. Every value a box ever shows must be the value
of a frame that glovesim sent on that box's wire channel with a good check byte and a
value below 1023 (a value of 1023 or more leaves the box as it was). The scenario must
also have sent what it is about (random bytes, bad check bytes, high values), or the
test proves nothing.

Usage: test_fault_stream.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import time

from harness import (Glove, Program, build_dir, data_dir, fail, program_path,
                     snapshot, wait_for, wire_of_channel, work_dir)

RUN_S = 5.0

# name, glovesim options, what the log must show: kinds of elements and frame features.
SCENARIOS = [
    ("octets aléatoires et contrôles faux",
     ["--seed", 7, "--noise", 1, "--bad-check", 0.3], {"noise", "bad"}),
    ("valeurs de 1023 et plus",
     ["--seed", 11, "--high", 0.4], {"high"}),
]


def sent_features(glove):
    features = set()
    if glove.events("noise"):
        features.add("noise")
    for _, _, value, good in glove.frames():
        if not good:
            features.add("bad")
        if value >= 1023:
            features.add("high")
    return features


def run(build, name, options, expected):
    work = work_dir()
    glove = Glove(build, work, *options)
    program = None
    try:
        program = Program(program_path(build), glove.device, data_dir(build))
        program.connect()
        boxes = program.channel_boxes()
        wait_for(lambda: any(snapshot(boxes)), 10, "valeurs du gant")
        shown = [set() for _ in range(24)]
        reads = 0
        end = time.monotonic() + RUN_S
        while time.monotonic() < end:
            for channel, text in enumerate(snapshot(boxes)):
                if text:
                    shown[channel].add(text)
            reads += 1
            time.sleep(0.02)
        if not program.alive():
            fail("%s : le programme s'est arrêté" % name)
        rate = program.rate_bps()
        program.stop()
        glove.stop()

        frames = glove.frames()
        missing = expected - sent_features(glove)
        if missing:
            fail("%s : glovesim n'a pas envoyé %s" % (name, ", ".join(sorted(missing))))
        good = {}
        for _, wire, value, ok in frames:
            if ok and 0 < value < 1023:
                good.setdefault(wire, set()).add(str(value))
        errors = []
        distinct = 0
        for channel in range(1, 25):
            values = shown[channel - 1]
            distinct += len(values)
            wrong = values - good.get(wire_of_channel(channel), set())
            if wrong:
                errors.append("canal %d : %s jamais envoyés dans une trame bonne"
                              % (channel, ", ".join(sorted(wrong, key=int)[:5])))
        bad = sum(1 for f in frames if not f[3])
        high = sum(1 for f in frames if f[2] >= 1023)
        print("%s : %d trames (%d contrôles faux, %d valeurs >= 1023), %d lectures des cases, "
              "%d valeurs distinctes vues, débit %s bps" %
              (name, len(frames), bad, high, reads, distinct, rate))
        if errors:
            fail("%s : %s" % (name, "; ".join(errors)))
        # The boxes must have followed the glove, not stayed still.
        if distinct < 24 * 5:
            fail("%s : trop peu de valeurs vues (%d)" % (name, distinct))
    finally:
        if program is not None:
            program.stop()
        glove.stop()


def main():
    build = build_dir()
    for name, options, expected in SCENARIOS:
        run(build, name, options, expected)
    print("OK")


if __name__ == "__main__":
    main()
