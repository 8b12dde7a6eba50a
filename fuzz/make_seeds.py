#!/usr/bin/env python3
# Writes the fuzz targets' seed files, OUT/<Target>/<seed>, with the
# independent format writers (tests/writers, tools/make_qvarch.py) and the
# standard zip module: the seeds are made at build time, never committed.
#   make_seeds.py OUT
import io
import json
import os
import random
import struct
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'tests', 'writers'))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import chore  # noqa: E402
import make_qvarch  # noqa: E402
import metastream as ms  # noqa: E402
import phonemes  # noqa: E402
import scene  # noqa: E402

HELLO = b'hello world\n'
# Text that deflates well and spans several archive chunks.
WORDS = b'scene agent ' * 3000
# Bytes that do not deflate, fixed by the seed.
NOISE = random.Random(7).randbytes(5000)


# --- chores -----------------------------------------------------------------
def two_resources_chore():
    """Two resources (one with a control animation and blocks, one embedding
    its animation) shared by two roles, one of them attached."""
    return {
        'name': 'walk.chore', 'flags': 0x14, 'length': 3.0, 'render_delay': 2, 'scene': 'street.scene',
        'synchronized_to': 'line7', 'dependencies': ['walk.anm'], 'editor_props': {'Note': ['String', 'draft']},
        'resources': [
            {'name': 'walk.anm', 'object': 'walk.anm', 'length': 4.0, 'priority': 5, 'flags': 1, 'group': 'body',
             'blocks': [[0, 1.5, False, 1], [1.5, 3.0, True, 2]], 'group_include': {'upper': 0.5},
             'control': {'version': 4, 'name': 'time', 'values': [{'class': 'KeyframedValue<float>', 'name': 'time',
                                                                   'samples': [[0, True, 2, 0.0], [3, True, 2, 1.0]]}]}},
            {'name': 'inner.anm', 'object': 'inner.anm', 'no_pose': True,
             'embedded': {'version': 4, 'name': 'inner', 'length': 3.0,
                          'values': [{'class': 'SingleValue<float>', 'name': 'Alpha', 'flags': 32, 'value': 0.5}]}}],
        'agents': [
            {'name': 'hero', 'flags': 2, 'resources': [0, 1], 'actor': 'Actor', 'agent': 'hero',
             'attach': {'do': True, 'to': 'car', 'node': 'seat', 'pos': [1, 2, 3]}},
            {'name': 'dog', 'resources': [1]}],
    }


def lists_itself_chore():
    """A chore whose one resource is the chore itself, and a role that names a
    resource index past the list."""
    return {'name': 'loop.chore', 'resources': [{'name': 'loop.chore', 'object': 'loop.chore'}],
            'agents': [{'name': 'hero', 'resources': [0, 3]}]}


def chore_bytes(spec):
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, 'in.json'), os.path.join(tmp, 'out.chore')
        with open(src, 'w') as f:
            json.dump(spec, f)
        chore.main(['chore.py', src, out])
        with open(out, 'rb') as f:
            return f.read()


# --- containers -------------------------------------------------------------
# The fuzz target's record; it writes the header itself, the seed is the
# body after a first byte choosing a blocked (with debug strings) or a plain
# stream.
CONTAINER_RECORD = ms.Class('FuzzRecord', [
    ('mNames', 'DCArray<String>'), ('mPaths', 'Map<Symbol, DCArray<Vector3>>'), ('mTags', 'Set<String>'),
    ('mFixed', 'SArray<int, 3>'), ('mCounts', 'DArray<int>'), ('mTimes', 'List<float>'),
    ('mLines', 'MultiMap<int, String>'), ('mDeps', 'DependencyLoader<1>')])


def write_multimap(w, pairs):
    w.i32(len(pairs))
    for k, v in sorted(pairs, key=lambda kv: kv[0]):
        w.i32(k)
        w.string(v)


def containers(blocking, lines):
    w = ms.writer([CONTAINER_RECORD], blocking=blocking, debug_strings=blocking, symbol_texts=False)
    w.declare_custom('MultiMap<int, String>', write_multimap)
    w.declare_custom('DependencyLoader<1>', chore.write_dependencies)
    w.write('FuzzRecord', {
        'mNames': ['ab'], 'mPaths': {ms.Sym('b'): [(0.0, 1.0, 2.0), (3.0, 4.0, 5.0)]}, 'mTags': ['t'],
        'mFixed': [1, 2, 3], 'mCounts': [7, 8], 'mTimes': [0.5], 'mLines': lines, 'mDeps': ['x.prop']})
    w.value('DCArray<Vector3>', [(1.0, 0.0, 0.0)])
    return bytes([1 if blocking else 0]) + bytes(w.body)


# --- packed phoneme keys ----------------------------------------------------
class Bits:
    """Fields least significant bit first into little-endian 32-bit words."""

    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, v, width):
        self.value |= (v & ((1 << width) - 1)) << self.count
        self.count += width

    def put_float(self, f):
        self.put(struct.unpack('<I', struct.pack('<f', f))[0], 32)

    def bytes(self):
        n = (self.count + 31) // 32 * 4
        return self.value.to_bytes(n, 'little')


def phoneme_keys(blocks, wp=4):
    """Key count (14 bits), six field widths (3 bits: four block sizes, the
    block's key count less one, the phoneme index), then per block its field
    widths, key count and raw float scale, then its keys."""
    b = Bits()
    b.put(sum(len(k) for *_, k in blocks), 14)
    for f in (3, 3, 3, 3, 3, wp):
        b.put(f, 3)
    for fi, h, fo, c, scale, keys in blocks:
        for f in (fi, h, fo, c):
            b.put(f, 3)
        b.put(len(keys), 4)
        b.put_float(scale)
        for p, kfi, kh, kfo, kc in keys:
            b.put(p, wp)
            b.put(kfi, fi)
            b.put(kh, h)
            b.put(kfo, fo)
            b.put(kc, c)
    return b.bytes()


def key_times(times):
    """First-order 16-bit steps from -1/30 in one block, with a raw float bound."""
    b = Bits()
    for v, width in ((5, 3), (7, 3), (0, 4), (7, 3)):
        b.put(v, width)
    bound = 1e-3
    prev = current = -1.0 / 30.0
    for t in times:
        bound = max(bound, (t - prev) * 1.01)
        prev = t
    bound = struct.unpack('<f', struct.pack('<f', bound))[0]
    b.put(0, 1)
    b.put(16, 5)
    b.put(len(times), 8)
    b.put_float(bound)
    for t in times:
        code = min(max(round((t - current) / bound * 65535.0), 0), 65535)
        b.put(code, 16)
        current += bound * code / 65535.0
    return b.bytes()


def three_phoneme_keys():
    keys = phoneme_keys([(3, 3, 0, 2, 2.0, [(0, 7, 7, 0, 3), (5, 0, 7, 0, 0)]), (0, 0, 0, 0, 0.5, [(12, 0, 0, 0, 0)])])
    # The first byte splits the input into the key stream and the times.
    return bytes([len(keys)]) + keys + key_times([0.0, 1.0, 2.0])


# --- scenes -----------------------------------------------------------------
def scene_referencing_itself():
    """The fuzz target serves its input as "fuzz.scene": a scene naming
    itself among its referenced scenes."""
    return scene.scene('', referenced=['fuzz.scene', 'other.scene'])


# --- symbol tables ----------------------------------------------------------
def symbol_table():
    """Three entries (symbol CRC, weight), then Huffman-coded bits."""
    entries = [('a', 5), ('walk', 3), ('run', 1)]
    out = struct.pack('<i', len(entries))
    for text, weight in entries:
        out += struct.pack('<Qi', ms.symbol_crc(text), weight)
    return out + bytes([0x5A, 0xC3, 0x0F])


# --- zips -------------------------------------------------------------------
def zip_bytes(members):
    """members: (name, data, compression, extra)."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w') as z:
        for name, data, method, extra in members:
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 27, 14, 26, 16))
            info.compress_type = method
            info.extra = extra
            z.writestr(info, data)
    return buf.getvalue()


# The extended-timestamp and Unix ids extra fields a command-line zip writes.
UNIX_EXTRA = struct.pack('<HHBII', 0x5455, 9, 3, 0x6B312008, 0x6B312009) + \
    struct.pack('<HHBBIBI', 0x7875, 11, 1, 4, 0, 4, 0)


def seeds():
    D, S = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED
    return {
        'ChoreFile': {'two-resources.chore': chore_bytes(two_resources_chore()),
                      'lists-itself.chore': chore_bytes(lists_itself_chore())},
        'Containers': {'plain': containers(False, [(3, 'line')]),
                       'blocked': containers(True, [(3, 'line'), (3, 'again')])},
        'DirectoryZip': {
            'default.zip': zip_bytes([('a.txt', HELLO, S, UNIX_EXTRA), ('b.txt', WORDS, D, UNIX_EXTRA),
                                      ('s/a.txt', HELLO, S, UNIX_EXTRA)]),
            'python.zip': zip_bytes([('d/e.txt', b'x' * 500, D, b''), ('f.txt', b'hi', D, b'')]),
            'stored.zip': zip_bytes([('a.txt', HELLO, S, b''), ('c.bin', NOISE, S, b'')])},
        'PhonemeKeys': {'three-keys': three_phoneme_keys()},
        'PhonemeTableFile': {'mouth.ptable': phonemes.ptable('')},
        'QVArchive': {
            'v1.qvarch': make_qvarch.build(1, 1, False, 64, [], [('a.txt', HELLO), ('b.txt', WORDS)], []),
            'v5m2.qvarch': make_qvarch.build(5, 2, False, 64, [], [('a.txt', HELLO), ('c.bin', NOISE)], []),
            'v7dup.qvarch': make_qvarch.build(7, 1, True, 64, ['x'], [('a.txt', HELLO), ('a.txt', WORDS)], []),
            'v8m2enc.qvarch': make_qvarch.build(8, 2, True, 1, ['sub'], [('a.txt', HELLO), ('sub/b.txt', WORDS),
                                                                         ('c.bin', NOISE)],
                                                [(0x1234567890ABCDEF, 5), (42, 1)])},
        'Scene': {'demo.scene': scene.scene(''), 'references-itself.scene': scene_referencing_itself(),
                  'truncated.scene': scene.scene('')[:400]},
        'SymbolTable': {'three_entries': symbol_table()},
    }


def main(argv):
    if len(argv) != 2:
        sys.exit('usage: make_seeds.py OUT')
    for target, files in seeds().items():
        folder = os.path.join(argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main(sys.argv)
