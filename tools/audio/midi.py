"""A small Standard MIDI File writer: one track per part, tempo in the first."""
import struct

TICKS_PER_BEAT = 480


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


class Part:
    """Notes of one instrument on one channel; times and lengths in beats."""

    def __init__(self, channel, program=None, volume=100, pan=64, reverb=40, chorus=0):
        self.channel = channel
        self.program = program
        self.controls = {7: volume, 10: pan, 91: reverb, 93: chorus}
        self.notes = []  # (start, length, pitch, velocity)
        self.bends = []  # (time, value -8192..8191)

    def note(self, start, length, pitch, velocity=90):
        if 0 <= pitch <= 127 and length > 0:
            self.notes.append((start, length, pitch, max(1, min(127, int(velocity)))))

    def bend(self, time, value):
        self.bends.append((time, max(-8192, min(8191, int(value)))))

    def events(self):
        ev = []
        for c, v in self.controls.items():
            ev.append((0, 0, bytes([0xB0 | self.channel, c, v])))
        if self.program is not None:
            ev.append((0, 1, bytes([0xC0 | self.channel, self.program])))
        for start, length, pitch, vel in self.notes:
            on = round(start * TICKS_PER_BEAT)
            off = round((start + length) * TICKS_PER_BEAT)
            ev.append((on, 3, bytes([0x90 | self.channel, pitch, vel])))
            ev.append((off, 2, bytes([0x80 | self.channel, pitch, 0])))
        for time, value in self.bends:
            v = value + 8192
            ev.append((round(time * TICKS_PER_BEAT), 1, bytes([0xE0 | self.channel, v & 0x7F, v >> 7])))
        ev.sort(key=lambda e: (e[0], e[1]))
        return ev


def write(path, parts, bpm, end_beats):
    """Writes a format-1 file; every track ends at `end_beats`."""
    tempo = round(60_000_000 / bpm)
    tracks = [[(0, 0, b"\xFF\x51\x03" + tempo.to_bytes(3, "big"))]]
    for p in parts:
        tracks.append(p.events())
    end = round(end_beats * TICKS_PER_BEAT)
    chunks = []
    for events in tracks:
        data = bytearray()
        now = 0
        for t, _, msg in events:
            t = min(t, end)
            data += _varlen(t - now) + msg
            now = t
        data += _varlen(end - now) + b"\xFF\x2F\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TICKS_PER_BEAT)
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))
