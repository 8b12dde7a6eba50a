"""The glTF 2.0 layout's pieces a model writer needs, from the format's own
description: a binary buffer with its views and accessors, PNG pictures, and
rotations as glTF's (x, y, z, w) quaternions."""
import math
import struct
import zlib


def png(width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def axis_angle(axis, angle):
    n = math.sqrt(sum(a * a for a in axis))
    s = math.sin(angle / 2)
    return (axis[0] / n * s, axis[1] / n * s, axis[2] / n * s, math.cos(angle / 2))


class Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def add(self, fmt, rows, kind, component, target=None, minmax=False, normalized=False):
        while len(self.data) % 4:
            self.data += b"\x00"
        start = len(self.data)
        for row in rows:
            self.data += struct.pack("<" + fmt * (len(row) if isinstance(row, (list, tuple)) else 1),
                                     *(row if isinstance(row, (list, tuple)) else [row]))
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.data) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(rows), "type": kind}
        if normalized:
            acc["normalized"] = True
        if minmax:
            cols = list(zip(*[r if isinstance(r, (list, tuple)) else [r] for r in rows]))
            acc["min"] = [min(c) for c in cols]
            acc["max"] = [max(c) for c in cols]
        self.accessors.append(acc)
        return len(self.accessors) - 1


FLOAT, USHORT, UBYTE = 5126, 5123, 5121
ARRAY, ELEMENTS = 34962, 34963


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]
