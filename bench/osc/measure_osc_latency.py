#!/usr/bin/python3
"""Glove byte -> OSC datagram received, for the whole program.

glovesim streams, Chirolab sends its OSC output to a receiver of this tool on 127.0.0.1
(a thread that stamps every datagram with CLOCK_MONOTONIC as it reads it), for DURATION
seconds; optionally the 3D view is open too. The tool then prints:
  - bundles per second and the spacing of their time tags (the ticks' wall clock);
  - the latency from glovesim's CLOCK_MONOTONIC stamp of a frame's last byte to the
    receipt of the first bundle whose /chirolab/channels shows that frame's value (a
    frame is matched to the change of its box's value that it caused);
  - the time from a tick's start (its time tag) to the receipt of its bundle;
  - the CPU use of the program.

Run on two cores under an X server of its own, for example:
  CHIROLAB_CORES=2,3 bench/osc/run_osc_latency.sh build --duration 60
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402
import oscreceive  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def glove_to_datagram(frames, bundles, start, end):
    """For each display channel, every change of its value in the bundles (in the order
    received) is matched to the latest frame of its wire channel with that value sent
    before the receipt and after the frame matched last. Returns the delays of the
    frames sent within [start, end] and how many frames there were (matched or not)."""
    by_wire = {}
    for t, wire, value in frames:
        by_wire.setdefault(wire, []).append((t, value))
    delays = []
    for channel in range(1, 25):
        sent = by_wire.get(harness.wire_of_channel(channel), [])
        first, previous = 0, 0
        for received, values in bundles:
            value = values[channel - 1]
            if value == previous:
                continue
            previous = value
            match, k = None, first
            while k < len(sent) and sent[k][0] <= received:
                if sent[k][1] == value:
                    match = k
                k += 1
            if match is None:
                continue
            if start <= sent[match][0] <= end:
                delays.append(received - sent[match][0])
            first = match + 1
    total = sum(1 for t, wire, _ in frames if start <= t <= end and
                wire in {harness.wire_of_channel(c) for c in range(1, 25)})
    return delays, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--duration", type=float, default=30.0)
    parser.add_argument("--viewer", action="store_true", help="open the 3D view as well")
    args = parser.parse_args()

    receiver = oscreceive.Receiver.on_host("127.0.0.1")
    # Monotonic to wall clock, for the time tags.
    offset = time.time() - time.monotonic()
    session = None
    try:
        session = harness.Session(args.build, sim_seconds=args.duration + 120,
                                  args=["--osc", "127.0.0.1:%d" % receiver.port()])
        program = session.program
        pid = program.process.pid
        print("pid %d, affinité %s" % (pid, sorted(os.sched_getaffinity(pid))))
        program.connect()
        if args.viewer:
            program.configure()
            program.open_viewer()
        time.sleep(3.0)
        cpu_start = harness.process_cpu(pid)
        started = time.monotonic()
        time.sleep(args.duration)
        ended = time.monotonic()
        cpu_end = harness.process_cpu(pid)
        program.ask_quit()
        status = program.wait_exit(10)
        stderr = program.error_output()
        session.glove.stop()
        frames = session.glove.good_frames()
    finally:
        if session is not None:
            session.close()
        receiver.close()

    elapsed = ended - started
    bundles, tick_to_receipt, tags = [], [], []
    for received, tag, address, values in oscreceive.messages_of(receiver.datagrams[0]):
        if address != "/chirolab/channels":
            continue
        bundles.append((received, values))
        if started <= received <= ended:
            tags.append(tag)
            tick_to_receipt.append((received + offset - tag) * 1000)
    spacing = [(b - a) * 1000 for a, b in zip(tags, tags[1:])]
    delays, total = glove_to_datagram(frames, bundles, started, ended - 0.1)
    ms = [d * 1000 for d in delays]
    p = harness.percentile
    print("durée mesurée : %.1f s, vue 3D %s" % (elapsed, "ouverte" if args.viewer else "fermée"))
    print("paquets reçus : %d, %.1f par seconde" % (len(tags), len(tags) / elapsed))
    if spacing:
        print("écart entre étiquettes de temps (ms) : p50 %.2f, p99 %.2f, max %.2f" %
              (p(spacing, 50), p(spacing, 99), max(spacing)))
    if tick_to_receipt:
        print("début du tick -> paquet reçu (ms, horloge murale) : p50 %.3f, p99 %.3f, "
              "max %.3f" % (p(tick_to_receipt, 50), p(tick_to_receipt, 99),
                            max(tick_to_receipt)))
    if ms:
        print("latence octet du gant -> datagramme reçu (ms, %d trames sur %d) : p50 %.2f, "
              "p90 %.2f, p99 %.2f, max %.2f ; %.2f %% sous 11 ms" %
              (len(ms), total, p(ms, 50), p(ms, 90), p(ms, 99), max(ms),
               100.0 * sum(1 for x in ms if x <= 11.0) / len(ms)))
    print("CPU du processus : %.1f %% d'un cœur" %
          (100.0 * (cpu_end - cpu_start) / CLOCK_TICKS / elapsed))
    print("fin par « &Quitter » : statut %s, sortie d'erreur %r" % (status, stderr))


if __name__ == "__main__":
    main()
