#!/usr/bin/env python3
"""Random bit-packed index and vertex blocks, decoded from the layout alone.

Written from the description of the packed layouts, not from the engine's
decoder. Usage: packed_layouts.py SEED CASES. For every case it prints
    case KIND COUNT HEX      the bytes as the engine reads them
    ref FLOATS               (relative and predicted kinds) the reference values
    out VALUES               what the layout decodes to
KIND is one of indices, positions, weights, uvs, normals (the meta-stream
forms) or bitnormals, relpositions, relnormals (blocks on a bit reader).
Arithmetic is rounded to single precision after every step, as the layout's
floats are.
"""
import math
import random
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for j in range(n):
            self.bits.append((value >> j) & 1)

    def put_float(self, x):
        self.put(struct.unpack('<I', struct.pack('<f', x))[0], 32)

    def bytes(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for k, b in enumerate(self.bits):
            out[k // 8] |= b << (k % 8)
        return bytes(out)


class BitReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def field(self, n):
        v = 0
        for j in range(n):
            k = self.pos + j
            v |= ((self.data[k // 8] >> (k % 8)) & 1) << j
        self.pos += n
        return v

    def float(self):
        return struct.unpack('<f', struct.pack('<I', self.field(32)))[0]

    def flag(self):
        return self.field(1)


def bounds(v, n, lo, hi):
    m = (1 << n) - 1
    if v == m:
        return hi
    if v == 0:
        return lo
    x = f32(lo + f32(f32(float(v & m) * f32(hi - lo)) / float(m)))
    return min(max(x, lo), hi)


def delta(v, n, r):
    if n == 0:
        return 0.0
    m = (1 << n) - 1
    return f32(f32(f32(float(v & m) / f32(float(m))) * f32(2.0 * r)) + (-r))


def block_range(rd, b, lo, hi):
    if rd.flag():
        return bounds(rd.field(b), b, lo, hi)
    return rd.float()


def spherical(theta, phi):
    st, ct, sp, cp = math.sin(theta), math.cos(theta), math.sin(phi), math.cos(phi)
    return [f32(ct * sp), f32(st * sp), f32(cp)]


# ---- decoders, from the bytes alone

def decode_indices(data, count):
    first, length = struct.unpack_from('<HI', data, 0)
    rd = BitReader(data[6:6 + length])
    out = [first]
    prev = first
    while len(out) < count:
        w = rd.field(4)
        c = rd.field(7)
        for _ in range(c):
            if len(out) >= count:
                break
            sign = rd.flag()
            f = rd.field(w)
            prev = (prev - f if sign else prev + f) & 0xFFFF
            out.append(prev)
    return out


def xyz_vertices(rd, count):
    """The 17-bit header of the three-delta layouts, then per vertex (range, widths)."""
    b, x, y, z, n = rd.field(4), rd.field(3), rd.field(3), rd.field(3), rd.field(4)
    lo, hi = rd.float(), rd.float()
    out = 0
    while out < count:
        r = block_range(rd, b, lo, hi)
        widths = (rd.field(x), rd.field(y), rd.field(z))
        g = rd.field(n)
        for _ in range(min(g, count - out)):
            yield r, widths
            out += 1


def decode_positions(rd, count, reference=None):
    run = [0.0, 0.0, 0.0]
    last_ref = [0.0, 0.0, 0.0]
    out = []
    for r, widths in xyz_vertices(rd, count):
        if reference is None:
            if not rd.flag():
                run = [f32(run[a] + delta(rd.field(widths[a]), widths[a], r)) for a in range(3)]
        else:
            ref = reference[len(out)]
            d2 = sum((ref[a] - last_ref[a]) ** 2 for a in range(3))
            if d2 >= 1e-8:
                run = [f32(ref[a] + delta(rd.field(widths[a]), widths[a], r)) for a in range(3)]
                last_ref = ref
        out.append(list(run))
    return out


def decode_bit_normals(rd, count):
    b, t, p, n = rd.field(4), rd.field(3), rd.field(3), rd.field(4)
    lo, hi = rd.float(), rd.float()
    theta = phi = 0.0
    out = []
    while len(out) < count:
        r = block_range(rd, b, lo, hi)
        tw, pw = rd.field(t), rd.field(p)
        g = rd.field(n)
        for _ in range(g):
            if len(out) >= count:
                break
            theta = f32(theta + delta(rd.field(tw), tw, r))
            phi = f32(phi + delta(rd.field(pw), pw, r))
            out.append(spherical(theta, phi))
    return out


def decode_rel_normals(rd, count, reference):
    out = []
    for r, widths in xyz_vertices(rd, count):
        ref = reference[len(out)]
        v = [f32(ref[a] + delta(rd.field(widths[a]), widths[a], r)) for a in range(3)]
        length = math.sqrt(sum(c * c for c in v))
        out.append([f32(c / length) for c in v] if length > 0 else v)
    return out


def decode_pairs(data, kind, count, predicted=None):
    b, a, d, n = data[0], data[1], data[2], data[3]
    lo, hi, v0, v1, length = struct.unpack_from('<ffffI', data, 4)
    rd = BitReader(data[24:24 + length])
    run = [v0, v1]
    out = [spherical(v0, v1) if kind == 'normals' else [v0, v1]]
    while len(out) < count:
        r = block_range(rd, b, lo, hi)
        aw, bw = rd.field(a), rd.field(d)
        g = rd.field(n)
        for _ in range(g):
            if len(out) >= count:
                break
            i = len(out)
            if kind == 'weights':
                if not rd.flag():
                    run = [f32(run[0] + delta(rd.field(aw), aw, r)), f32(run[1] + delta(rd.field(bw), bw, r))]
                out.append(list(run))
            elif kind == 'uvs':
                run = [f32(run[0] + delta(rd.field(aw), aw, r)), f32(run[1] + delta(rd.field(bw), bw, r))]
                out.append(list(run))
            else:
                base = run if rd.flag() else predicted[i]
                run = [f32(base[0] + delta(rd.field(aw), aw, r)), f32(base[1] + delta(rd.field(bw), bw, r))]
                out.append(spherical(run[0], run[1]))
    return out


# ---- random blocks: any field values, groups that cover the count exactly

def width(rng, top):
    return min(32, top, rng.choice([0, 0, 1, 3, 5, 8, 11, top, rng.randint(0, top)]))


def groups(rng, n_bits, count):
    """Group sizes that cover count vertices, with some empty groups."""
    left = count
    while left > 0:
        most = (1 << n_bits) - 1
        g = 0 if rng.random() < 0.1 else min(left, rng.randint(1, max(1, most)))
        yield g
        left -= g


def random_range(rng, w, b, lo, hi):
    if rng.random() < 0.6:
        w.put(1, 1)
        w.put(rng.choice([0, (1 << b) - 1, rng.getrandbits(b) if b else 0]), b)
    else:
        w.put(0, 1)
        w.put_float(rng.uniform(0.0, 3.0))


def random_field(rng, n):
    return rng.choice([0, (1 << n) - 1, rng.getrandbits(n) if n else 0])


def gen_indices(rng, count):
    w = BitWriter()
    out = 1
    while out < count:
        mag = rng.randint(0, 15)
        c = 0 if rng.random() < 0.1 else rng.randint(1, min(127, count - out))
        w.put(mag, 4)
        w.put(c, 7)
        for _ in range(c):
            w.put(rng.getrandbits(1), 1)
            w.put(random_field(rng, mag), mag)
        out += c
    packed = w.bytes()
    return struct.pack('<HI', rng.getrandbits(16), len(packed)) + packed


def gen_position_layout(rng, count, relative_refs=None, flags=True, n_bits=None):
    """Positions (flags), relative positions (refs) or relative normals (neither)."""
    w = BitWriter()
    b, n = rng.randint(0, 8), n_bits if n_bits is not None else rng.randint(1, 7)
    xyz = [rng.randint(0, 7) for _ in range(3)]
    for v, bits in ((b, 4), (xyz[0], 3), (xyz[1], 3), (xyz[2], 3), (n, 4)):
        w.put(v, bits)
    lo = rng.uniform(0.0, 0.5)
    w.put_float(lo)
    w.put_float(lo + rng.uniform(0.0, 2.0))
    i = 0
    last = [0.0, 0.0, 0.0]
    for g in groups(rng, n, count):
        random_range(rng, w, b, 0, 0)
        widths = [width(rng, (1 << bits) - 1) for bits in xyz]
        for a in range(3):
            w.put(widths[a], xyz[a])
        w.put(g, n)
        for _ in range(g):
            read = True
            if flags:
                repeat = rng.random() < 0.2
                w.put(1 if repeat else 0, 1)
                read = not repeat
            elif relative_refs is not None:
                ref = relative_refs[i]
                read = sum((ref[a] - last[a]) ** 2 for a in range(3)) >= 1e-8
                if read:
                    last = ref
            if read:
                for a in range(3):
                    w.put(random_field(rng, widths[a]), widths[a])
            i += 1
    return w.bytes()


def gen_bit_normals(rng, count):
    w = BitWriter()
    b, t, p, n = rng.randint(0, 8), rng.randint(0, 7), rng.randint(0, 7), rng.randint(1, 7)
    for v, bits in ((b, 4), (t, 3), (p, 3), (n, 4)):
        w.put(v, bits)
    w.put_float(0.0)
    w.put_float(rng.uniform(0.0, 0.5))
    for g in groups(rng, n, count):
        random_range(rng, w, b, 0, 0)
        tw, pw = width(rng, (1 << t) - 1), width(rng, (1 << p) - 1)
        w.put(tw, t)
        w.put(pw, p)
        w.put(g, n)
        for _ in range(g):
            w.put(random_field(rng, tw), tw)
            w.put(random_field(rng, pw), pw)
    return w.bytes()


def gen_pairs(rng, kind, count):
    w = BitWriter()
    b, a, d, n = rng.randint(0, 8), rng.randint(0, 5), rng.randint(0, 5), rng.randint(1, 7)
    lo = rng.uniform(0.0, 0.2)
    hi = lo + rng.uniform(0.0, 1.0)
    for g in groups(rng, n, count - 1):
        random_range(rng, w, b, lo, hi)
        aw, bw = width(rng, (1 << a) - 1), width(rng, (1 << d) - 1)
        w.put(aw, a)
        w.put(bw, d)
        w.put(g, n)
        for _ in range(g):
            flag = rng.getrandbits(1)
            if kind != 'uvs':
                w.put(flag, 1)
            if kind == 'weights' and flag:
                continue   # the previous pair again
            w.put(random_field(rng, aw), aw)
            w.put(random_field(rng, bw), bw)
    packed = w.bytes()
    first = (rng.uniform(-3.0, 3.0), rng.uniform(0.0, 3.0))
    return struct.pack('<BBBBffffI', b, a, d, n, lo, hi, first[0], first[1], len(packed)) + packed


def fmt(values):
    flat = []
    for v in values:
        flat.extend(v if isinstance(v, list) else [v])
    return ' '.join(repr(float(x)) if not isinstance(x, int) else str(x) for x in flat)


def main():
    seed, cases = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    kinds = ['indices', 'positions', 'weights', 'uvs', 'normals', 'bitnormals', 'relpositions', 'relnormals']
    for k in range(cases):
        kind = kinds[k % len(kinds)]
        count = rng.choice([1, 2, 7, rng.randint(1, 300)])
        ref = None
        if kind == 'indices':
            data = gen_indices(rng, count)
            out = decode_indices(data, count)
        elif kind == 'positions':
            block = gen_position_layout(rng, count)
            data = struct.pack('<I', len(block)) + block
            out = decode_positions(BitReader(block), count)
        elif kind in ('weights', 'uvs'):
            data = gen_pairs(rng, kind, count)
            out = decode_pairs(data, kind, count)
        elif kind == 'normals':
            ref = [[f32(rng.uniform(-3.0, 3.0)), f32(rng.uniform(0.0, 3.0))] for _ in range(count)]
            data = gen_pairs(rng, kind, count)
            out = decode_pairs(data, kind, count, ref)
        elif kind == 'bitnormals':
            data = gen_bit_normals(rng, count)
            out = decode_bit_normals(BitReader(data), count)
        elif kind == 'relpositions':
            ref = []
            for i in range(count):
                same = i > 0 and rng.random() < 0.3
                ref.append(list(ref[-1]) if same else [f32(rng.uniform(-5.0, 5.0)) for _ in range(3)])
            data = gen_position_layout(rng, count, relative_refs=ref, flags=False)
            out = decode_positions(BitReader(data), count, reference=ref)
        else:
            ref = []
            for _ in range(count):
                v = [rng.uniform(-1.0, 1.0) for _ in range(3)]
                length = math.sqrt(sum(c * c for c in v)) or 1.0
                ref.append([f32(c / length) for c in v])
            data = gen_position_layout(rng, count, relative_refs=None, flags=False)
            out = decode_rel_normals(BitReader(data), count, ref)
        print('case %s %d %s' % (kind, count, data.hex() or '-'))
        if ref is not None:
            print('ref ' + fmt(ref))
        print('out ' + fmt(out))


if __name__ == '__main__':
    main()
