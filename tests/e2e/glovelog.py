"""The frame log that glovesim writes with --log FILE, read once for every test and tool.

Each frame line is "t_us offset frame <fields>"; the header line names the fields that
follow the word "frame" (seq, channel, value, good, hex today)."""


def read_frames(path):
    """(time s CLOCK_MONOTONIC, wire channel, value, good) of every frame sent, in order."""
    frames = []
    names = ["seq", "channel", "value", "good", "hex"]
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.endswith("\n"):
                break  # the line glovesim is writing right now
            if line.startswith("#"):
                for clause in line[1:].split(";"):
                    words = clause.split()
                    if words and words[0] == "frame":
                        names = words[1:]
                continue
            fields = line.split()
            if len(fields) < 3 or fields[2] != "frame":
                continue
            record = dict(zip(names, fields[3:]))
            frames.append((int(fields[0]) / 1e6, int(record["channel"]), int(record["value"]),
                           record.get("good") == "1"))
    return frames


def good_frames(path):
    """(time s, wire channel, value) of every frame with a good check byte."""
    return [(t, channel, value) for t, channel, value, good in read_frames(path) if good]
