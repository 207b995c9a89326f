"""What the end-to-end runs of the OSC output share: free ports, receivers that stamp
every datagram, a reader of OSC packets written from the protocol's rules, the readers
of what oscdump and Pure Data print, and the checks of the values against the glove's
log and the angle formula.

Everything stays on the loopback interface: 127.0.0.1, ::1, or a multicast group joined
on lo."""
import socket
import struct
import threading
import time

import harness

NTP_OFFSET = 2208988800  # seconds from 1900 (OSC time tags) to 1970
# Linux's values, which Python's socket module does not name.
IP_RECVTTL = getattr(socket, "IP_RECVTTL", 12)
IP_TTL = getattr(socket, "IP_TTL", 2)


def free_udp_port(family=socket.AF_INET):
    """A UDP port nobody uses right now, on the loopback address of family."""
    probe = socket.socket(family, socket.SOCK_DGRAM)
    probe.bind(("::1" if family == socket.AF_INET6 else "127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


# ---- packets

def _string(data, at):
    end = data.index(b"\0", at)
    text = data[at:end].decode("ascii")
    return text, at + ((end - at) // 4 + 1) * 4


def _message(data):
    address, at = _string(data, 0)
    tags, at = _string(data, at)
    if not tags.startswith(","):
        raise ValueError("type tags without ','")
    values = []
    for tag in tags[1:]:
        if tag == "i":
            values.append(struct.unpack_from(">i", data, at)[0])
        elif tag == "f":
            values.append(struct.unpack_from(">f", data, at)[0])
        else:
            raise ValueError("type " + tag)
        at += 4
    if at != len(data):
        raise ValueError("bytes after the arguments")
    return address, tags[1:], values


def decode(data):
    """(time tag in s since 1970 or None for a plain message, [(address, types, values)])."""
    if data.startswith(b"#bundle\0"):
        seconds, fraction = struct.unpack_from(">II", data, 8)
        at, messages = 16, []
        while at < len(data):
            (size,) = struct.unpack_from(">i", data, at)
            messages.append(_message(data[at + 4:at + 4 + size]))
            at += 4 + size
        return seconds - NTP_OFFSET + fraction / 2.0 ** 32, messages
    return None, [_message(data)]


class Receiver:
    """UDP sockets read by a thread of their own; every datagram is kept with the
    CLOCK_MONOTONIC instant it was read and its IP time to live."""

    def __init__(self, sockets):
        self.sockets = sockets
        self.datagrams = [[] for _ in sockets]  # per socket: (monotonic s, bytes, ttl)
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    @staticmethod
    def on_host(address):
        family = socket.AF_INET6 if ":" in address else socket.AF_INET
        s = socket.socket(family, socket.SOCK_DGRAM)
        s.bind((address, 0))
        return Receiver([s])

    @staticmethod
    def on_group(group, count):
        """count sockets joined to group on lo, all on the same port."""
        sockets = []
        port = 0
        membership = socket.inet_aton(group) + socket.inet_aton("127.0.0.1")
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.setsockopt(socket.IPPROTO_IP, IP_RECVTTL, 1)
            s.bind((group, port))
            port = s.getsockname()[1]
            s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
            sockets.append(s)
        return Receiver(sockets)

    def port(self):
        return self.sockets[0].getsockname()[1]

    def _run(self):
        import select
        while not self._stop:
            ready, _, _ = select.select(self.sockets, [], [], 0.1)
            for s in ready:
                data, ancillary, _, _ = s.recvmsg(65536, 256)
                stamp = time.monotonic()
                ttl = None
                for level, kind, value in ancillary:
                    if level == socket.IPPROTO_IP and kind == IP_TTL:
                        ttl = struct.unpack("i", value[:4])[0]
                self.datagrams[self.sockets.index(s)].append((stamp, data, ttl))

    def close(self):
        self._stop = True
        self._thread.join(2)
        for s in self.sockets:
            s.close()


def messages_of(datagrams):
    """[(received s, time tag or None, address, values)] of every message in order."""
    found = []
    for stamp, data, _ in datagrams:
        tag, messages = decode(data)
        for address, _, values in messages:
            found.append((stamp, tag, address, values))
    return found


# ---- what the standard receivers print

def read_oscdump(path):
    """[(time tag s since 1970, address, types, values)] from `oscdump -L` output."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 3 or "." not in fields[0] or not fields[1].startswith("/"):
                continue
            seconds, fraction = (int(p, 16) for p in fields[0].split("."))
            types = fields[2] if len(fields) > 2 else ""
            raw = fields[3:]
            if len(raw) != len(types):
                continue  # a line cut when the receiver was stopped
            values = [int(v) if t == "i" else float(v) for t, v in zip(types, raw)]
            found.append((seconds - NTP_OFFSET + fraction / 2.0 ** 32, fields[1], types, values))
    return found


# ---- checks

def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def joint_angle(angle_max, low, dynamic, sample):
    """A finger joint's angle by the feed's formula, single precision like the program."""
    a, d = float32(angle_max), float32(dynamic)
    return float32((sample * (a / d) - (low * a) / d) - a)


def pivot_angle(angle_max, low, dynamic, sample):
    a, d = float32(angle_max), float32(dynamic)
    return float32((float32(20.0) - (sample * (a / d) - (low * a) / d)) - a)


def unsent_values(channel_lists, frames):
    """The values of channel_lists (24 values each, in the order received) that glovesim's
    log does not explain: each display channel's values must be ones sent on its wire
    channel, in the order they were sent. Returns [(channel, value)] of the faults."""
    sent = {}
    for _, wire, value in frames:
        sent.setdefault(wire, []).append(value)
    faults = []
    for channel in range(1, 25):
        order = sent.get(harness.wire_of_channel(channel), [])
        at, previous = 0, 0
        for values in channel_lists:
            value = values[channel - 1]
            if value == previous:
                continue
            while at < len(order) and order[at] != value:
                at += 1
            if at == len(order):
                faults.append((channel, value))
                break
            previous = value
    return faults


def bundles_per_second(sequence):
    """sequence: (address, values) of every message in the order received. Returns
    [(ticks the status tells, /chirolab/channels received since the status before)] for
    every status: one bundle a tick makes the two equal, however loaded the machine."""
    pairs, count = [], 0
    for address, values in sequence:
        if address == "/chirolab/channels":
            count += 1
        elif address == "/chirolab/status":
            pairs.append((values[1], count))
            count = 0
    return pairs


def rate(stamps):
    """Events per second over the span of stamps."""
    if len(stamps) < 2 or stamps[-1] <= stamps[0]:
        return 0.0
    return (len(stamps) - 1) / (stamps[-1] - stamps[0])


def connection_line(h, main):
    """(bits per second, ticks, refreshes) as the connection line shows them, or None
    before the first statistics tick."""
    import re
    rate_text = h.text(main, "Débit")
    fps_text = h.text(main, "Fps")
    refresh = re.fullmatch(r"Freq de rafraîchissement : (\d+) Hz",
                           h.text(main, "Fréquence de rafraîchissement"))
    if not rate_text.endswith(" bps") or not fps_text.isdigit() or not refresh:
        return None
    return int(rate_text.split()[0]), int(fps_text), int(refresh.group(1))
