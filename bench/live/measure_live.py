#!/usr/bin/python3
"""Real-time behaviour of the whole program with everything live at once.

glovesim streams, the joints are calibrated and configured, a recording runs ("Go",
pressed again before it fills), the chart repaints on every tick and the 3D viewer is
open. For DURATION seconds the tool reads the "Fps" figure of the main window every
second through the accessibility bus, samples the process's CPU time from /proc, and at
the end leaves through "&Quitter". It then prints:
  - ticks per second from the statistics line: min, median, max, and the seconds below 99;
  - the tick spacing seen by the program's trace (CHIROLAB_TRACE);
  - the glove-to-SetAxe latency: from glovesim's CLOCK_MONOTONIC stamp of a frame's last
    byte to the program's stamp of the SetAxe call whose angles come from that sample;
  - CPU use of the process, whole and per thread name, in % of one core;
  - the share of the cores the host took (steal, when the machine is a virtual one), on
    the whole and in each second where ticks went missing, to tell the program's own
    lateness from the host's.

Run on two cores under an X server of its own, for example:
  taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \\
      dbus-run-session -- /usr/bin/python3 bench/live/measure_live.py build --duration 300
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# 781 samples at the slider's end (50000 / 64); channel 1 brings about 80 a second.
GO_PERIOD_S = 8.0


SCHED_IDLE = 5


def cpu_times(pid, policies=None):
    """{thread id: (name, user + system clock ticks)} of every thread of the process; the
    scheduling policy of each goes into policies when given."""
    threads = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open(os.path.join(base, tid, "stat")) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        threads[int(tid)] = (name, int(fields[11]) + int(fields[12]))
        if policies is not None:
            policies[int(tid)] = int(fields[38])
    return threads


def run_queue_waits(pid):
    """{thread id: ns spent runnable but waiting for a core} (/proc schedstat)."""
    waits = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open(os.path.join(base, tid, "schedstat")) as f:
                waits[int(tid)] = int(f.read().split()[1])
        except (OSError, IndexError, ValueError):
            continue
    return waits


def core_times(cores):
    """The first eight clock-tick counters (user, nice, system, idle, iowait, irq, softirq,
    steal) of each of those cores since boot (/proc/stat)."""
    times = []
    with open("/proc/stat") as f:
        for line in f:
            fields = line.split()
            if fields[0].startswith("cpu") and fields[0][3:].isdigit() and \
                    int(fields[0][3:]) in cores:
                times.append([int(v) for v in fields[1:9]])
    return times


def cores_busy(cores):
    """(busy, total) clock ticks of those cores since boot."""
    times = core_times(cores)
    total = sum(sum(values) for values in times)
    return total - sum(values[3] + values[4] for values in times), total


def cores_steal(cores):
    """(steal, total) clock ticks of those cores since boot: the time the host of a virtual
    machine ran something else while these cores had work."""
    times = core_times(cores)
    return sum(values[7] for values in times), sum(sum(values) for values in times)


def share(start, end):
    return 100.0 * (end[0] - start[0]) / max(1, end[1] - start[1])


def renice_viewer_threads(pid, nice):
    """Lowers the priority of the threads born with the viewer (its thread and the
    software rasteriser's workers it started), newer than the window's own."""
    names = cpu_times(pid)
    viewer = [tid for tid, (name, _) in names.items() if tid != pid and name == "Chirolab"]
    if not viewer:
        return []
    first = min(viewer)
    chosen = [tid for tid, (name, _) in names.items()
              if tid >= first and (name == "Chirolab" or name.startswith("llvmpipe"))]
    for tid in chosen:
        os.setpriority(os.PRIO_PROCESS, tid, nice)
    return chosen


def x_server_pid():
    """The Xvfb of this run's display, or None."""
    display = os.environ.get("DISPLAY", "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"Xvfb" and display.encode() in args:
            return int(entry)
    return None


def set_slider(program, position):
    slider = harness.find(program.main, "slider", "Echelle")
    if slider is None:
        harness.fail("curseur introuvable")
    slider.queryValue().currentValue = position


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--duration", type=float, default=300.0)
    parser.add_argument("--no-viewer", action="store_true", help="leave the 3D view closed")
    parser.add_argument("--nice-viewer", type=int, default=0,
                        help="experiment: nice value given to the viewer's threads")
    args = parser.parse_args()

    trace = None
    session = None
    try:
        work_trace = os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                  "chirolab-trace-%d.txt" % os.getpid())
        trace = work_trace
        session = harness.Session(args.build, extra_env={"CHIROLAB_TRACE": trace},
                                  sim_seconds=args.duration + 120)
        program = session.program
        pid = program.process.pid
        print("pid %d, affinité %s" % (pid, sorted(os.sched_getaffinity(pid))))
        program.connect()
        program.configure()
        program.calibrate()
        set_slider(program, 50000)
        go = harness.find(program.main, "push button", "Go")
        harness.press(go)
        last_go = time.monotonic()
        if not args.no_viewer:
            program.open_viewer()
        time.sleep(3.0)  # the viewer loads its model and textures
        if args.nice_viewer and not args.no_viewer:
            print("fils de la vue à nice %d : %s" %
                  (args.nice_viewer, renice_viewer_threads(pid, args.nice_viewer)))
        # Found once: a search of the accessible tree costs the GUI thread many calls.
        fps_label = harness.find(program.main, "label", "Fps")
        cores = sorted(os.sched_getaffinity(pid))
        busy_start = cores_busy(cores)
        xvfb = x_server_pid()
        xvfb_start = harness.process_cpu(xvfb) if xvfb else 0
        waits_start = run_queue_waits(pid)

        fps = []
        # steal[k] .. steal[k + 1] bound second k of the measure, as the trace's counts do.
        steal = [cores_steal(cores)]
        cpu_start = harness.process_cpu(pid)
        threads_start = cpu_times(pid)
        started = time.monotonic()
        next_read = started + 1.0
        while time.monotonic() - started < args.duration:
            time.sleep(max(0.0, next_read - time.monotonic()))
            next_read += 1.0
            steal.append(cores_steal(cores))
            try:
                fps.append(int(fps_label.description))
            except (ValueError, Exception):
                fps.append(-1)
            if time.monotonic() - last_go >= GO_PERIOD_S:
                harness.press(go)
                last_go = time.monotonic()
            if not program.alive():
                harness.fail("le programme s'est arrêté (%s)" % program.process.returncode)
        ended = time.monotonic()
        cpu_end = harness.process_cpu(pid)
        policies = {}
        threads_end = cpu_times(pid, policies)
        waits_end = run_queue_waits(pid)
        busy_end = cores_busy(cores)
        xvfb_end = harness.process_cpu(xvfb) if xvfb else 0

        program.ask_quit()
        status = program.wait_exit(10)
        stderr = program.error_output()
        session.glove.stop()
        frames = session.glove.good_frames()
    finally:
        if session is not None:
            session.close()

    elapsed = ended - started
    handovers = harness.read_handovers(trace)
    wires = {harness.wire_of_channel(c) for c in harness.JOINT_CHANNELS}
    matched, superseded, lost = harness.frame_latencies(frames, handovers, wires, started,
                                                       ended - 0.1)
    inside = [t for t, _, _ in handovers if started <= t <= ended]
    in_setaxe = [d for t, _, d in handovers if started <= t <= ended]
    spacing = [(b - a) * 1000 for a, b in zip(inside, inside[1:])]
    per_second = {}
    for t in inside:
        per_second[int(t - started)] = per_second.get(int(t - started), 0) + 1
    counts = [per_second.get(s, 0) for s in range(int(elapsed))]

    good = [v for v in fps if v >= 0]
    print("durée mesurée : %.1f s, vue 3D %s" % (elapsed, "fermée" if args.no_viewer else "ouverte"))
    print("Fps (ligne de statistiques, %d lectures) : min %d, médiane %d, max %d, "
          "secondes sous 99 : %d" % (len(good), min(good), statistics.median(good), max(good),
                                     sum(1 for v in good if v < 99)))
    print("Fps lus : " + " ".join(str(v) for v in fps))
    if counts:
        print("SetAxe par seconde (trace) : min %d, médiane %d, max %d" %
              (min(counts), statistics.median(counts), max(counts)))
    if spacing:
        print("écart entre ticks (ms) : p50 %.2f, p99 %.2f, p99.9 %.2f, max %.2f" %
              (harness.percentile(spacing, 50), harness.percentile(spacing, 99), harness.percentile(spacing, 99.9),
               max(spacing)))
    if in_setaxe:
        print("durée de SetAxe (ms) : p50 %.3f, p99 %.3f, max %.2f" %
              (harness.percentile(in_setaxe, 50), harness.percentile(in_setaxe, 99), max(in_setaxe)))
    ms = [x * 1000 for x in matched]
    if ms:
        print("latence gant -> SetAxe (ms, %d trames) : p50 %.2f, p90 %.2f, p99 %.2f, "
              "max %.2f ; %.2f %% sous 10 ms ; remplacées dans la même lecture %d, "
              "sans remise %d" %
              (len(ms), harness.percentile(ms, 50), harness.percentile(ms, 90), harness.percentile(ms, 99), max(ms),
               100.0 * sum(1 for x in ms if x <= 10.0) / len(ms), superseded, lost))
    print("CPU du processus : %.1f %% d'un cœur" %
          (100.0 * (cpu_end - cpu_start) / CLOCK_TICKS / elapsed))
    by_name = {}
    # The viewer's thread and the threads it started (the renderer's for the 3D view) run in
    # the idle scheduling class; the others serve the window's thread (the chart's renderer).
    for tid, (name, ticks) in threads_end.items():
        before = threads_start.get(tid, (name, 0))[1]
        if tid == pid:
            name += " (fil de l'interface)"
        elif policies.get(tid) == SCHED_IDLE:
            name += " (vue 3D)"
        elif name.startswith("llvmpipe") or name == "Chirolab":
            name += " (fenêtre)"
        by_name[name] = by_name.get(name, 0) + ticks - before
    print("CPU par fil : " + ", ".join(
        "%s %.1f %%" % (name, 100.0 * ticks / CLOCK_TICKS / elapsed)
        for name, ticks in sorted(by_name.items(), key=lambda item: -item[1]) if ticks > 0))
    if xvfb:
        print("CPU du serveur X (Xvfb) : %.1f %% d'un cœur" %
              (100.0 * (xvfb_end - xvfb_start) / CLOCK_TICKS / elapsed))
    busy = (busy_end[0] - busy_start[0]) / max(1, busy_end[1] - busy_start[1])
    print("cœurs %s occupés à %.1f %% (tous processus, la machine entière compris)" %
          (cores, 100.0 * busy))
    wait_gui = (waits_end.get(pid, 0) - waits_start.get(pid, 0)) / 1e6
    print("attente d'un cœur du fil de l'interface : %.0f ms en tout, %.2f ms par seconde" %
          (wait_gui, wait_gui / elapsed))
    per_second_steal = [share(a, b) for a, b in zip(steal, steal[1:])]
    print("vol de l'hôte (steal) sur les cœurs %s : %.1f %% en tout, max %.1f %% en une seconde" %
          (cores, share(steal[0], steal[-1]), max(per_second_steal, default=0.0)))
    seconds = range(min(len(counts), len(per_second_steal)))
    short = [k for k in seconds if counts[k] < 99]
    # A gap of 20 ms or more lost at least one tick; its steal is that of the second
    # holding its middle, where the lost ticks were due.
    gaps = [(a - started, (b - a) * 1000, int((a + b) / 2 - started))
            for a, b in zip(inside, inside[1:]) if (b - a) * 1000 >= 20.0]
    if gaps:
        print("écarts de 20 ms ou plus : %s" % ", ".join(
            "%.1f ms depuis %.1f s (vol %.1f %%)" %
            (gap, at, per_second_steal[second] if second < len(per_second_steal) else -1)
            for at, gap, second in gaps))
    if short:
        full = [per_second_steal[k] for k in seconds if counts[k] >= 99]
        print("secondes à moins de 99 ticks (trace) : %s" % ", ".join(
            "%d (%d ticks, vol %.1f %%)" % (k, counts[k], per_second_steal[k]) for k in short))
        print("vol moyen : %.1f %% dans ces secondes, %.1f %% dans les autres" %
              (statistics.mean(per_second_steal[k] for k in short),
               statistics.mean(full) if full else 0.0))
    print("fin par « &Quitter » : statut %s, sortie d'erreur %r" % (status, stderr))
    if os.path.exists(trace):
        os.remove(trace)


if __name__ == "__main__":
    main()
