#!/usr/bin/python3
"""A pause of the glove, then the glove unplugged in the middle of a recording and
plugged back.

During a pause of several seconds the program goes on ticking, the throughput falls to
"0 bps" and the boxes keep their values; when the glove speaks again the boxes follow it
without any action.

glovesim's pseudo-terminal disappears while "Go" records: the program must neither
freeze nor crash, the throughput must fall to "0 bps", the channel boxes must keep the
last values they showed. Once the device is back under the same name the program reads it
again by itself, with no "&Connect"; "&Connect" then finds COM1 held by the program, says
"Impossible d'ouvrir COM1" as always, and the connection goes on.

Usage: test_fault_unplug.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import time

from glovelog import decided_by_next_frame
from harness import (Glove, Program, build_dir, data_dir, fail, find, press,
                     program_path, snapshot, wait_for, wire_of_channel, work_dir)

PAUSE_AT_S = 6.0
PAUSE_S = 10.0
UNPLUG_S = 20.0
# Long enough for the silence checks to be over on a loaded machine: once the device is
# back, the program reads it again by itself and the boxes move.
REPLUG_AFTER_S = 8.0


connected = 0.0


def check_silence(program, boxes, since, what, until=None):
    """Once a statistics second has passed without bytes: alive, "0 bps", boxes full
    and still. With `until`, the silence ends then: the checks must be over by then."""
    while time.monotonic() < since + 1.2:
        time.sleep(0.05)
    if not program.alive():
        fail("le programme s'est arrêté (%s, statut %s)" % (what, program.process.returncode))
    before = wait_for(lambda: program.rate_bps() == 0 and snapshot(boxes), 5,
                      "« 0 bps » (%s)" % what)
    if not all(before):
        fail("des cases se sont vidées (%s) : %r" % (what, before))
    # The acquisition keeps ticking and the window answers: ticks counted, texts kept.
    fps = wait_for(program.fps, 3, "Fps lisible")
    time.sleep(0.8)
    after = snapshot(boxes)
    if until is not None and time.monotonic() > until - 0.2:
        fail("%s : contrôle trop lent pour la durée du silence (%.1f s après son début, "
             "%.1f s après la connexion)" % (what, time.monotonic() - since,
                                              time.monotonic() - connected))
    if after != before:
        fail("les cases ont changé sans octets (%s) : %r -> %r" % (what, before, after))
    print("%s : %s, %d ticks/s, cases gardées %s" % (what, program.label("Débit"), fps,
                                                     ",".join(after[:6])))
    return after


def check_last_values(glove, shown, since, what, window):
    """Each box must show a good value glovesim sent on its wire channel before the
    silence: with `window` 0, exactly the last one (nothing is lost during a pause); else
    one sent in the last `window` seconds (the bytes still queued in a pseudo-terminal
    that disappears are lost with it, more of them on a busy machine)."""
    sent = {}
    last = None
    for t, wire, value, good in glove.frames():
        if t < since:
            last = (wire, value, good)
        if t < since and good and 0 < value < 1023:
            sent.setdefault(wire, []).append((t, str(value)))
    # The link decides a frame whose check byte is ',' once the next frame has begun: when
    # the line falls silent right after one, its box keeps the value before it.
    waiting = last[0] if last and last[2] and decided_by_next_frame(last[0], last[1]) else None
    wrong = []
    for channel in range(1, 25):
        frames = sent.get(wire_of_channel(channel), [])
        if window == 0:
            allowed = [v for _, v in frames[-2 if wire_of_channel(channel) == waiting else -1:]]
        else:
            allowed = [v for t, v in frames if t >= since - window]
        if shown[channel - 1] not in allowed:
            wrong.append("canal %d : %s, envoyés %s" % (channel, shown[channel - 1],
                                                       ",".join(allowed[-5:])))
    if wrong:
        fail("%s : les cases ne gardent pas les dernières valeurs : %s" % (what,
                                                                           "; ".join(wrong)))


def main():
    build = build_dir()
    work = work_dir()
    glove = Glove(build, work, "--pause", "%g:%g" % (PAUSE_AT_S, PAUSE_S), "--unplug", UNPLUG_S, "--replug", REPLUG_AFTER_S, "--linger", 30)
    program = None
    try:
        program = Program(program_path(build), glove.link, data_dir(build))
        program.connect()
        global connected
        connected = time.monotonic()
        boxes = program.channel_boxes()
        wait_for(lambda: all(snapshot(boxes)), 10, "valeurs du gant dans les 24 cases")
        press(find(program.main, "push button", "Go"))

        paused = wait_for(lambda: glove.events("pause"), PAUSE_AT_S + 10, "pause")[0]
        kept = check_silence(program, boxes, paused, "pause", paused + PAUSE_S)
        check_last_values(glove, kept, paused, "pause", 0)
        wait_for(lambda: glove.events("resume"), PAUSE_S + 5, "reprise")
        wait_for(lambda: snapshot(boxes) != kept, 5, "valeurs après la pause")
        wait_for(lambda: (program.rate_bps() or 0) > 50000, 5,
                 "débit après la pause (%s)" % program.label("Débit"))

        unplugged = wait_for(lambda: glove.events("unplug"), UNPLUG_S + 10, "débranchement")[0]
        after = check_silence(program, boxes, unplugged, "débranché", unplugged + REPLUG_AFTER_S)
        check_last_values(glove, after, unplugged, "débranché", 1.0)

        replugged = wait_for(lambda: glove.events("replug"), REPLUG_AFTER_S + 10,
                             "rebranchement")[0]
        print("rebranché %.1f s après le débranchement" % (replugged - unplugged))
        wait_for(lambda: snapshot(boxes) != after, 10, "nouvelles valeurs sans « Connect »")
        wait_for(lambda: (program.rate_bps() or 0) > 50000, 5,
                 "débit après le rebranchement (%s)" % program.label("Débit"))
        reopened = wait_for(lambda: [t for t in glove.events("reader") if t > replugged], 5,
                            "réouverture")[0]
        print("relu sans « Connect », ouvert %.0f ms après le rebranchement : %s"
              % ((reopened - replugged) * 1000, program.label("Débit")))

        # "&Connect" once the glove is back: the program already holds COM1.
        port = program.dialog("Glove", "c", "Choix du port")
        press(find(port, "push button", "Connect"))
        box = wait_for(lambda: program.showing_window("Erreur"), 10, "« Erreur »")
        if find(box, "label", "Impossible d'ouvrir COM1") is None:
            fail("message attendu : Impossible d'ouvrir COM1")
        press(find(box, "push button", "OK"))
        wait_for(lambda: program.showing_window("Erreur") is None, 10, "fin de « Erreur »")
        before = snapshot(boxes)
        wait_for(lambda: snapshot(boxes) != before, 5, "valeurs après « Connect »")
        wait_for(lambda: (program.rate_bps() or 0) > 50000, 5, "débit après « Connect »")

        status = program.quit()
        if status != 0:
            fail("statut de sortie %d" % status)
        errors = program.error_output()
        if errors.strip():
            print("sortie d'erreur du programme :\n" + errors)
        print("OK")
    finally:
        program.stop()
        if glove is not None:
            glove.stop()


if __name__ == "__main__":
    main()
