#!/usr/bin/env python3
# Writes engine archives of any format version (1-8), plain or chunked,
# enciphered or not, independently of the engine's writer: the test oracle.
#   make_qvarch.py OUT --version V --mode M [--enc] [--chunk KB] [--dir NAME]...
#                  [--symbols] NAME=PATH...   (names may repeat)
import argparse, os, struct, sys, zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pi_words import pi_words

ORDER = [4, 9, 14, 1, 6, 11, 16, 3, 8, 13, 0, 5, 10, 15, 2, 7, 12, 17]
_WORDS = list(pi_words(18 + 1024))
P = _WORDS[:18]
S = [_WORDS[18 + 256 * i: 18 + 256 * (i + 1)] for i in range(4)]
S[2][0x80] ^= 0x00010000
M = 0xFFFFFFFF

def _f(x):
    return ((((S[0][x >> 24] + S[1][(x >> 16) & 255]) & M) ^ S[2][(x >> 8) & 255]) + S[3][x & 255]) & M

def _block(l, r, order):
    for i in range(16):
        l ^= P[order[i]]
        r ^= _f(l)
        l, r = r, l
    l, r = r, l
    r ^= P[order[16]]
    l ^= P[order[17]]
    return l, r

def encipher(data):
    n = len(data) - len(data) % 8
    out = bytearray(data)
    for i in range(0, n, 8):
        l, r = struct.unpack_from("<II", out, i)
        struct.pack_into("<II", out, i, *_block(l, r, ORDER))
    return bytes(out)

def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()

def i32(v):
    return struct.pack("<i", v)

def build(version, mode, enc, chunk_kb, dirs, files, symbols):
    stream = b"".join(data for _, data in files)
    entries, offset = [], 0
    for name, data in files:
        entries.append((name, offset, len(data)))
        offset += len(data)
    toc = i32(len(dirs)) + b"".join(i32(len(d)) + d.encode() for d in dirs)
    toc += i32(len(entries)) + b"".join(
        i32(len(n)) + n.encode() + i32(0) + i32(o) + i32(s) for n, o, s in entries)
    if enc:
        toc = encipher(toc)
    C = chunk_kb * 1024
    chunks = []
    if mode == 2:
        for at in range(0, len(stream), C):
            piece = stream[at:at + C]
            packed = deflate(piece)
            stored = packed if len(packed) < C else piece.ljust(C, b"\0")
            chunks.append(encipher(stored) if enc else stored)
    out = i32(version) + i32(1 if enc else 0)
    if version >= 2: out += i32(2)
    if version >= 3:
        out += i32(mode) + i32(len(chunks)) + b"".join(i32(len(c)) for c in chunks) + i32(len(stream))
    if version >= 4: out += i32(0) + i32(0)
    if version >= 5: out += i32(0) + i32(0)
    if version >= 7: out += i32(chunk_kb)
    if version >= 8:
        if symbols:
            out += b"\1" + i32(len(symbols)) + b"".join(struct.pack("<Qi", s, w) for s, w in symbols)
        else:
            out += b"\0"
    out += i32(len(toc))
    if version >= 6 and mode == 2:
        packed = deflate(toc)
        out += i32(len(packed)) + packed
    else:
        out += toc
    return out + (b"".join(chunks) if mode == 2 else stream)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--version", type=int, default=8)
    ap.add_argument("--mode", type=int, default=1)
    ap.add_argument("--enc", action="store_true")
    ap.add_argument("--chunk", type=int, default=64)
    ap.add_argument("--dir", action="append", default=[])
    ap.add_argument("--symbols", action="store_true")
    ap.add_argument("files", nargs="*")
    a = ap.parse_intermixed_args()
    if a.version < 7 and a.chunk != 64:
        sys.exit("chunk size needs version 7")
    files = []
    for spec in a.files:
        name, path = spec.split("=", 1)
        files.append((name, open(path, "rb").read()))
    symbols = [(0x1234567890ABCDEF, 5), (42, 1), (7, 9)] if a.symbols else []
    with open(a.out, "wb") as f:
        f.write(build(a.version, a.mode, a.enc, a.chunk, a.dir, files, symbols))

if __name__ == "__main__":
    main()
