#!/usr/bin/python3
"""Glove to picture: how long a bent finger takes from the glove's line to the 3D window.

picture_probe plays the glove on a pseudo-terminal at the line's pace and watches the 3D
window's pixels through XShm. The whole program runs as an operator uses it: "&Connect",
"C&onfig" (joint k on channel k + 1, the pivot off, so that a still glove is a still
hand), "C&alibrate" while the glove sweeps, then "&Main 3D" while the glove holds still.
Then SWITCHES times, every PERIOD seconds, joints 6 to 11 (the middle and index fingers)
go to their other value, and the probe stamps, in CLOCK_MONOTONIC:
  - the write of the first byte of the first frame that carries a new value;
  - the first poll of the window's pixels that sees the hand move.
The program's trace (CHIROLAB_TRACE) splits that time at the SetAxe that handed the new
value over. The "Fps" of the main window is read once a second meanwhile.

Prints p50/p90/p99/max of glove to picture, of glove to SetAxe and of SetAxe to picture,
the poll period, the pictures seen, the "Fps" seen, and the program's CPU with the glove
still and while the fingers switch.

Run on two cores under an X server of its own (run_glove_to_picture.sh does it):
  taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \\
      dbus-run-session -- /usr/bin/python3 bench/picture/glove_to_picture.py build
"""
import argparse
import bisect
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# Joints 6..11 (middle and index fingers) on display channels 7..12.
SWITCHED_CHANNELS = list(range(7, 13))


def figures(values):
    return "p50 %.1f, p90 %.1f, p99 %.1f, max %.1f" % (
        harness.percentile(values, 50), harness.percentile(values, 90),
        harness.percentile(values, 99), max(values))


class Probe:
    def __init__(self, build, wires):
        self.process = subprocess.Popen(
            [os.path.join(build, "bench", "picture_probe"), "--switch-wires",
             ",".join(str(w) for w in wires)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "pty":
            harness.fail("picture_probe n'a pas donné de pseudo-terminal")
        self.device = first[1]

    def command(self, line):
        """Sends a command; the lines it answered, up to "done"."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answers = []
        while True:
            reply = self.process.stdout.readline()
            if not reply:
                harness.fail("picture_probe s'est arrêté")
            reply = reply.strip()
            if reply == "done":
                return answers
            if reply.startswith("error"):
                harness.fail("picture_probe : " + reply)
            answers.append(reply)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--switches", type=int, default=225)
    parser.add_argument("--period", type=float, default=0.5, help="seconds between switches")
    parser.add_argument("--poll-us", type=int, default=300, help="pause between two polls")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    wires = [harness.wire_of_channel(c) for c in SWITCHED_CHANNELS]

    trace = os.path.join(os.environ.get("TMPDIR", "/tmp"), "chirolab-picture-%d.txt" % os.getpid())
    probe = Probe(build, wires)
    program = None
    try:
        program = harness.Program(harness.program_path(build), probe.device,
                                  harness.data_dir(build), extra_env={"CHIROLAB_TRACE": trace})
        pid = program.process.pid
        print("pid %d, affinité %s" % (pid, sorted(os.sched_getaffinity(pid))))
        program.connect()
        program.configure(pivot=False)
        program.calibrate()
        probe.command("hold")
        program.open_viewer()
        time.sleep(3.0)  # the viewer loads its model and textures

        fps_label = harness.find(program.main, "label", "Fps")
        cpu0 = harness.process_cpu(pid)
        time.sleep(5.0)
        still_cpu = 100.0 * (harness.process_cpu(pid) - cpu0) / CLOCK_TICKS / 5.0

        fps = []
        reading = threading.Event()

        def read_fps():
            while not reading.wait(1.0):
                try:
                    fps.append(int(fps_label.description))
                except Exception:
                    pass

        reader = threading.Thread(target=read_fps, daemon=True)
        reader.start()
        cpu0 = harness.process_cpu(pid)
        started = time.monotonic()
        answers = probe.command("measure |%s| %d %d %d" % (harness.VIEWER_TITLE, args.switches,
                                                            int(args.period * 1000), args.poll_us))
        elapsed = time.monotonic() - started
        moving_cpu = 100.0 * (harness.process_cpu(pid) - cpu0) / CLOCK_TICKS / elapsed
        reading.set()
        reader.join()

        program.ask_quit()
        program.wait_exit(10)
    finally:
        probe.stop()
        if program is not None:
            program.stop()

    switches, polls, changes, region = [], None, None, None
    for line in answers:
        fields = line.split()
        if fields[0] == "switch":
            switches.append(tuple(int(v) / 1e6 for v in fields[2:5]))
        elif fields[0] == "polls":
            polls = [int(v) for v in fields[1:]]
        elif fields[0] == "changes":
            changes = int(fields[1])
        elif fields[0] == "region":
            region = fields[1:]
    handovers = harness.read_handovers(trace)
    if os.path.exists(trace):
        os.remove(trace)
    stamps = [t for t, _, _ in handovers]

    to_picture, to_setaxe, setaxe_to_picture, unseen = [], [], [], 0
    wire_set = set(wires)
    for written, seen, _ in switches:
        if written <= 0 or seen <= 0:
            unseen += 1
            continue
        to_picture.append((seen - written) * 1000)
        # The first hand-over after the write that carried a switched wire's fresh sample.
        k = bisect.bisect_left(stamps, written)
        while k < len(handovers) and not wire_set & set(handovers[k][1]):
            k += 1
        if k < len(handovers) and handovers[k][0] <= seen:
            to_setaxe.append((handovers[k][0] - written) * 1000)
            setaxe_to_picture.append((seen - handovers[k][0]) * 1000)

    print("zone observée (x y l h) : %s" % " ".join(region or []))
    print("bascules : %d, vues %d, jamais vues %d" % (len(switches), len(to_picture), unseen))
    if to_picture:
        print("gant -> image (ms) : " + figures(to_picture))
    if to_setaxe:
        print("gant -> SetAxe (ms) : " + figures(to_setaxe))
        print("SetAxe -> image (ms) : " + figures(setaxe_to_picture))
    if polls:
        print("relevés de pixels : %d, période p50 %.2f ms, p99 %.2f ms" %
              (polls[0], polls[1] / 1000.0, polls[2] / 1000.0))
    if changes is not None:
        print("images différentes vues : %d (%.2f par bascule)" %
              (changes, changes / max(1, len(switches))))
    if fps:
        print("Fps vus (%d lectures) : min %d, médiane %d, max %d, secondes sous 99 : %d" %
              (len(fps), min(fps), statistics.median(fps), max(fps),
               sum(1 for v in fps if v < 99)))
    print("CPU du programme : gant immobile %.1f %%, doigts qui basculent %.1f %% d'un cœur" %
          (still_cpu, moving_cpu))


if __name__ == "__main__":
    main()
