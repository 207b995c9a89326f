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


def check_byte(channel, value):
    """The check byte of a frame: (channel + value) mod 255."""
    return (channel + value) % 255


def reads_in_more_than_one_way(channel, value):
    """True when the two-byte frame of this channel and value, with its right check byte,
    holds a byte that the plain reading of the format takes for something else: a value
    byte 0x00 or ',' (a byte 1..32 before a ',' among them) or a check byte 0x00 or ','.
    The link reads such a frame by its check byte."""
    high, low = value >> 8, value & 0xFF
    return high == 0x2C or low in (0, 0x2C) or check_byte(channel, value) in (0, 0x2C)


def decided_by_next_frame(channel, value):
    """True when the link decides this frame only once the next frame's channel, ',' and
    first value byte have come: its check byte is ','. The last frame before a silence
    of the line is then shown only when the line speaks again."""
    return check_byte(channel, value) == 0x2C
