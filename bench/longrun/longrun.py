#!/usr/bin/python3
"""Long run of the whole program against the simulated glove, with figures.

Drives build/bin/Chirolab for a chosen time (default 10 minutes; one hour for a
release) as an operator's session would: connect, give the joints their inputs,
calibrate, open "&Main 3D", then keep a recording going on the chart, restarted with
"Go" every minute. Prints:
- acquisition ticks per second, minimum and median over every whole second of the run
  (counted from the program's timing trace, one line per hand-over to the viewer, that
  is one per tick; without the viewer, read from the "Fps" label once a second);
- the seconds below 99 ticks;
- resident memory (VmRSS) at the start of the measured part, at every restart of the
  recording, at the end;
- the latency from the glove's frame written to the pseudo-terminal to the angle handed
  to the viewer (median, 99th percentile, largest), when the trace is there;
- the processor time the program used, as a share of one core;
- with --hostile, glovesim also sends random bytes, bad check bytes and values of 1023
  and more, and every value the channel boxes showed is checked against the good frames
  glovesim sent.

Needs an X server and a D-Bus session of its own:
    xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \\
        bench/longrun/longrun.py --build build --minutes 10 --cores 0,1
Exit status 0 when the program ran to the end and quit with status 0 and no error
output (any sanitizer report counts as error output); the figures are for reading,
never a pass mark. A sanitizer build (cmake -DCHIROLAB_SANITIZE=ON, in build-asan)
runs the same way with --build build-asan and ASAN_OPTIONS=detect_leaks=1: its leak
check runs as the program ends, the viewer's quick exit included, with the system
libraries' own leaks of third-party-leaks.supp left out.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import (VIEWER_TITLE, Glove, Program, fail, find,  # noqa: E402
                     frame_latencies, glove_link, percentile, press, read_handovers,
                     snapshot, wait_for, wire_of_channel, x_window)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="build folder (default build)")
    parser.add_argument("--program", help="program to run (default BUILD/bin/Chirolab)")
    parser.add_argument("--data", help="folder to run it in (default BUILD/share/chirolab)")
    parser.add_argument("--minutes", type=float, default=10.0, help="length (default 10)")
    parser.add_argument("--seconds", type=float, help="length in seconds, for short forms")
    parser.add_argument("--restart", type=float, default=60.0,
                        help="seconds between two restarts of the recording (default 60)")
    parser.add_argument("--cores", help="CPU list for taskset, for example 0,1")
    parser.add_argument("--no-viewer", action="store_true", help="without \"&Main 3D\"")
    parser.add_argument("--no-calibration", action="store_true",
                        help="skip the range finding (the hand then stays still)")
    parser.add_argument("--hostile", action="store_true",
                        help="random bytes, bad check bytes and high values in the stream")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    return parser.parse_args()


def rss_kib(pid):
    with open("/proc/%d/status" % pid, encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid, encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def ticks_per_second(trace, start, end):
    counts = [0] * max(0, int(end - start))
    for t, _, _ in trace:
        k = int(t - start)
        if 0 <= k < len(counts):
            counts[k] += 1
    return counts


def main():
    args = arguments()
    build = os.path.abspath(args.build)
    duration = args.seconds if args.seconds is not None else args.minutes * 60.0
    executable = args.program or os.path.join(build, "bin", "Chirolab")
    data = args.data or os.path.join(build, "share", "chirolab")
    work = tempfile.mkdtemp(prefix="chirolab-longrun-")
    trace = os.path.join(work, "trace.txt")
    prefix = ["taskset", "-c", args.cores] if args.cores else []

    launcher = executable
    if prefix:
        launcher = os.path.join(work, "chirolab.sh")
        with open(launcher, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\nexec %s '%s'\n" % (" ".join(prefix), executable))
        os.chmod(launcher, 0o755)
    glove_options = ["--linger", 30]
    if args.hostile:
        glove_options += ["--seed", 5, "--noise", 0.5, "--bad-check", 0.2, "--high", 0.2]
    glove = None
    program = None
    status = None
    extra_env = {"CHIROLAB_TRACE": trace}
    if "LSAN_OPTIONS" not in os.environ:
        # A sanitizer build checks for leaks at its end: system libraries' own leaks are
        # not this program's (the list is in the file, with why).
        extra_env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % os.path.join(
            HERE, "third-party-leaks.supp")
    try:
        program = Program(launcher, glove_link(work), data, extra_env=extra_env)
        # glovesim on the same cores as the program.
        glove = Glove(build, work, *glove_options, prefix=prefix)
        pid = program.process.pid
        program.connect()
        boxes = program.channel_boxes()
        wait_for(lambda: all(snapshot(boxes)), 10, "valeurs du gant")
        if not args.no_calibration:
            program.configure(pivot=False)
            program.calibrate()
        viewer = None
        if not args.no_viewer:
            viewer = program.open_viewer()
        go = find(program.main, "push button", "Go")
        press(go)
        time.sleep(1.0)

        start = time.monotonic()
        cpu_start = cpu_seconds(pid)
        rss = [(0.0, rss_kib(pid))]
        fps_label = []
        bus_failures = []
        shown = [set() for _ in range(24)]
        next_restart = start + args.restart
        next_second = start + 1.0
        while time.monotonic() < start + duration:
            now = time.monotonic()
            # The accessibility bus is how the run is driven, not what it measures: a call
            # it leaves unanswered is counted and timed; the trace tells whether the
            # program's ticks went on meanwhile.
            if now >= next_restart:
                next_restart += args.restart
                rss.append((now - start, rss_kib(pid)))
                try:
                    press(go)
                except Exception as error:
                    bus_failures.append((now - start, time.monotonic() - now, str(error)[:60]))
            if now >= next_second:
                next_second += 1.0
                try:
                    fps = program.fps()
                    if fps is not None:
                        fps_label.append(fps)
                    if args.hostile:
                        for channel, text in enumerate(snapshot(boxes)):
                            if text:
                                shown[channel].add(text)
                except Exception as error:
                    bus_failures.append((now - start, time.monotonic() - now, str(error)[:60]))
            if not program.alive():
                fail("le programme s'est arrêté pendant la mesure (statut %s)"
                     % program.process.returncode)
            time.sleep(0.05)
        end = time.monotonic()
        cpu = cpu_seconds(pid) - cpu_start
        rss.append((end - start, rss_kib(pid)))
        if viewer is not None and not x_window(VIEWER_TITLE):
            fail("la fenêtre 3D a disparu")

        status = program.quit()
        glove.stop()
        errors = program.error_output()

        handed = read_handovers(trace)
        print("== Longue marche : %.0f s mesurées%s%s" % (
            end - start, ", fenêtre 3D ouverte" if viewer else ", sans fenêtre 3D",
            ", cœurs " + args.cores if args.cores else ""))
        if handed:
            counts = ticks_per_second(handed, start, end)
            source = "trace"
        else:
            counts = fps_label
            source = "étiquette Fps"
        if counts:
            print("ticks par seconde (%s, %d secondes) : minimum %d, médiane %g, "
                  "secondes sous 99 : %d" % (source, len(counts), min(counts),
                                             statistics.median(counts),
                                             sum(1 for c in counts if c < 99)))
        if handed:
            gaps = [b[0] - a[0] for a, b in zip(handed, handed[1:]) if start <= a[0] <= end]
            if gaps:
                print("plus long écart entre deux cycles : %.1f ms" % (1000 * max(gaps)))
        print("appels du bus d'accessibilité restés sans réponse : %d%s" % (
            len(bus_failures), "".join("\n  à %.0f s, %.1f s d'attente : %s" % f
                                       for f in bus_failures[:10])))
        if fps_label:
            print("étiquette Fps : minimum %d, médiane %g" % (min(fps_label),
                                                              statistics.median(fps_label)))
        print("mémoire résidente : début %d Kio, fin %d Kio, écart %+d Kio ; à chaque relance : %s"
              % (rss[0][1], rss[-1][1], rss[-1][1] - rss[0][1],
                 " ".join("%d" % kib for _, kib in rss)))
        print("processeur : %.1f s sur %.0f s, %.0f %% d'un cœur" % (
            cpu, end - start, 100.0 * cpu / max(end - start, 1e-9)))
        if handed:
            # The channels the joints read, as the hand-overs carry them.
            wires = {wire for _, samples, _ in handed for wire in samples}
            lat, superseded, lost = frame_latencies(glove.good_frames(), handed, wires, start,
                                                    end - 0.1)
            if lat:
                print("latence trame -> SetAxe (%d trames des articulations) : médiane %.2f ms, "
                      "99e centile %.2f ms, maximum %.2f ms ; remplacées dans la même lecture "
                      "%d, jamais remises %d" % (
                          len(lat), 1000 * statistics.median(lat), 1000 * percentile(lat, 99),
                          1000 * max(lat), superseded, lost))
        problems = []
        if args.hostile:
            good = {}
            for _, wire, value, ok in glove.frames():
                if ok and 0 < value < 1023:
                    good.setdefault(wire, set()).add(str(value))
            wrong = sum(len(shown[c - 1] - good.get(wire_of_channel(c), set()))
                        for c in range(1, 25))
            print("flux hostile : %d valeurs distinctes vues, %d hors des trames bonnes"
                  % (sum(len(s) for s in shown), wrong))
            if wrong:
                problems.append("%d valeurs affichées sans trame bonne" % wrong)
        if status != 0:
            problems.append("statut de sortie %s" % status)
        if errors.strip():
            problems.append("sortie d'erreur :\n" + errors)
        if problems:
            args.keep = True
            fail("; ".join(problems))
        print("fin normale, statut 0, rien sur la sortie d'erreur")
    except BaseException:
        args.keep = True
        raise
    finally:
        if program is not None:
            program.stop()
        if glove is not None:
            glove.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("dossier de la marche :", work)


if __name__ == "__main__":
    main()
