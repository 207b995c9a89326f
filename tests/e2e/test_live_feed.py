#!/usr/bin/python3
"""The 3D hand follows the simulated glove while the main window keeps going.

Connects, gives the joints channels ("C&onfig"), calibrates ("C&alibrate" >
"&Commencer"), opens "&Main 3D", then checks over a few seconds that:
  - the pictures of the 3D window differ between moments of the glove's cycle, and the
    fingers are what changes: the differing pixels lie in the hand's part of the view,
    not in the angle panel alone;
  - the channel boxes of the main window keep changing;
  - "Fps" keeps being counted (the acquisition never stalls behind the viewer);
  - "&Main 3D" again brings the viewer forward without a second window;
  - SetAxe is called on every tick (the program's own trace), with the fresh samples of
    the joints' channels;
  - on two cores or fewer (as the test machines have), the software OpenGL draws in the
    threads that draw: the program has no rasteriser threads of Mesa ("llvmpipe-N"),
    unless LP_NUM_THREADS was set for the run.
Then "&Quitter" ends the program with status 0 and nothing on standard error.

Runs under an X server (xvfb-run -a) with its own D-Bus session for the accessibility bus.
Usage: test_live_feed.py BUILD_DIR
"""
import os
import subprocess
import sys
import time

import harness

BUILD = harness.build_dir()
PANEL_RIGHT = 5 + 175  # the angle panel covers x 5..179 of the 3D window


def changed_pixels(a, b, width, x_from):
    """Pixels that differ between two RGB pictures, counted right of x_from."""
    count = 0
    row = width * 3
    for y in range(len(a) // row):
        start = y * row + x_from * 3
        end = (y + 1) * row
        if a[start:end] != b[start:end]:
            for i in range(start, end, 3):
                if a[i:i + 3] != b[i:i + 3]:
                    count += 1
    return count


def rasteriser_threads(pid):
    """The names of the process's threads that are Mesa's software rasteriser's."""
    names = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid), encoding="utf-8") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if name.startswith("llvmpipe"):
            names.append(name)
    return sorted(names)


def main():
    errors = []
    trace_dir = os.path.join(os.environ.get("TMPDIR", "/tmp"))
    trace = os.path.join(trace_dir, "chirolab-feed-trace-%d.txt" % os.getpid())
    session = harness.Session(BUILD, extra_env={"CHIROLAB_TRACE": trace})
    program = session.program
    try:
        program.connect()
        program.configure()
        program.calibrate()
        viewer = program.open_viewer()
        time.sleep(2.0)

        shots = []
        boxes = []
        fps = []
        for k in range(6):
            shots.append(harness.grab(viewer, os.path.join(session.work, "view%d.png" % k)))
            boxes.append(tuple(program.box_text("Canal %d" % n) for n in (1, 5, 9, 13)))
            fps.append(program.label("Fps"))
            time.sleep(0.6)
        width, height = shots[0][0], shots[0][1]
        if (width, height) != (800, 600):
            errors.append("fenêtre 3D de %dx%d" % (width, height))
        hand_changes = [changed_pixels(shots[k][2], shots[k + 1][2], width, PANEL_RIGHT + 1)
                        for k in range(len(shots) - 1)]
        print("pixels changés dans la vue de la main :", hand_changes)
        print("cases des canaux 1, 5, 9, 13 :", boxes)
        print("Fps :", fps)
        if sum(1 for c in hand_changes if c > 500) < 3:
            errors.append("la main ne suit pas le gant : %s" % hand_changes)
        if len(set(boxes)) < 4:
            errors.append("les cases des canaux ne changent plus : %s" % boxes)
        # Near 100 on a machine that runs other tests meanwhile: a slow second or two are
        # the machine's, a viewer in the way of the ticks drags every second down and a
        # stalled acquisition shows 0. The program's own figures are measured by bench/live.
        numbers = sorted(int(v) for v in fps if v.isdigit())
        if len(numbers) < 5 or numbers[0] == 0 or numbers[len(numbers) // 2] < 80:
            errors.append("Fps loin de 100 : %s" % fps)

        # Both windows with OpenGL have drawn by now: their contexts exist.
        pid = program.process.pid
        cores = len(os.sched_getaffinity(pid))
        rasterisers = rasteriser_threads(pid)
        print("cœurs : %d, fils du rasteriseur : %s" % (cores, rasterisers))
        if cores <= 2 and "LP_NUM_THREADS" not in os.environ and rasterisers:
            errors.append("sur %d cœurs, fils du rasteriseur %s" % (cores, rasterisers))

        # "&Main 3D" again: the same single viewer, brought forward.
        harness.keys("Chirolab", "alt+g", "m")
        time.sleep(1.0)
        windows = subprocess.run(["xdotool", "search", "--name", "^Chirolab - Main 3D"],
                                 capture_output=True, text=True).stdout.split()
        if len(windows) != 1:
            errors.append("%d fenêtres 3D après un second « Main 3D »" % len(windows))
        if not program.alive():
            errors.append("le programme s'est arrêté au second « Main 3D »")

        program.ask_quit()
        status = program.wait_exit(10)
        stderr = program.error_output()
        if status != 0:
            errors.append("statut de fin %r" % status)
        if stderr:
            errors.append("sortie d'erreur : %r" % stderr)

        # One hand-over per tick: their spacing is the tick's, and they carry the joints'
        # fresh samples of the values glovesim sent.
        handovers = harness.read_handovers(trace)
        session.glove.stop()
        sent = {(c, v) for _, c, v in session.glove.good_frames()}
        joint_wires = {harness.wire_of_channel(c) for c in harness.JOINT_CHANNELS}
        carried = [(c, v) for _, samples, _ in handovers for c, v in samples.items()]
        span = handovers[-1][0] - handovers[0][0] if len(handovers) > 1 else 0
        rate = (len(handovers) - 1) / span if span > 0 else 0
        print("remises à SetAxe : %d en %.1f s (%.1f par seconde), %d échantillons frais" %
              (len(handovers), span, rate, len(carried)))
        if not 90 <= rate <= 102:
            errors.append("SetAxe %.1f fois par seconde" % rate)
        if not carried or any(c not in joint_wires or (c, v) not in sent for c, v in carried):
            errors.append("échantillons remis qui ne viennent pas des canaux des articulations")
        if {c for c, _ in carried} != joint_wires:
            errors.append("canaux remis %s" % sorted({c for c, _ in carried}))
    finally:
        session.close()
        if os.path.exists(trace):
            os.remove(trace)
    if errors:
        print("ÉCHEC :", "; ".join(errors))
        sys.exit(1)
    print("OK")


if __name__ == "__main__":
    try:
        main()
    except harness.Failure as failure:
        print("ÉCHEC :", failure)
        sys.exit(1)
