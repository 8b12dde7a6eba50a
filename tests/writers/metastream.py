#!/usr/bin/env python3
# An independent writer of meta streams, written from the stream layout
# alone, for tests that load what it writes. The format writers beside it
# declare their classes by members (name, type name) and write values.
#
# Layout (little-endian):
#   header: u32 magic "EMS1", u32 header version 1, u32 header flags 0, u32
#     record count, then one record per class the body walks by members, in
#     the order they are first met: u64 symbol of the type name, u32 layout
#     CRC, u32 member count, per member {String name, u64 symbol of its type
#     name, u32 flags & 0x13}. The magic, the header words and the record form
#     are not pinned by the layout; they follow the engine's choice.
#   body: the top-level objects one after another, nothing after them.
#   A class written by members: each member in registration order, in a block
#     (u32 size counting itself) unless it or its type is unblocked (0x2);
#     members flagged 0x1, or of a type never stored (Ptr<...>), are absent.
#   int 4 bytes signed, "unsigned long" 4 bytes, float 4, double 8, bool one
#     byte '1' or '0', String u32 length and bytes, Symbol u64 CRC-64 then its
#     text as a String when the file carries debug strings, Handle<T> the
#     resource name as a String, DCArray/DArray/Set/List an i32 count then
#     the elements (not each in a block), Map an i32 count then key and value
#     per entry in key order, SArray<T,N> N elements.
import re
import struct
import zlib

MAGIC = 0x31534D45
HEADER_VERSION = 1

F_NOT_SERIALIZED = 0x1
F_NO_BLOCK = 0x2
F_BASE_CLASS = 0x10
F_STREAMED = F_NOT_SERIALIZED | F_NO_BLOCK | F_BASE_CLASS


def _crc64_table():
    poly, table = 0x42F0E1EBA9EA3693, []
    for i in range(256):
        c = i << 56
        for _ in range(8):
            c = ((c << 1) ^ poly) if c & (1 << 63) else (c << 1)
            c &= (1 << 64) - 1
        table.append(c)
    return table


_CRC64 = _crc64_table()


def symbol_crc(text):
    """CRC-64 (ECMA-182 polynomial, most significant bit first) of the
    lower-cased text. Start value 0 and no final inversion: the layout leaves
    these open; the engine chose the catalogue form."""
    crc = 0
    for b in text.lower().encode('latin-1'):
        crc = _CRC64[((crc >> 56) ^ b) & 0xFF] ^ ((crc << 8) & ((1 << 64) - 1))
    return crc


def crc32(data, crc=0):
    """Reflected CRC-32 continuing from crc; the zlib form, as the engine chose."""
    return zlib.crc32(data, crc) & 0xFFFFFFFF


def normalise(type_name):
    """A type name as streams record it: the default comparator argument
    dropped and no blanks around '<', ',' and '>' ("Set<String,
    std::less<String> >" -> "Set<String>"). Left open by the layout; this is
    the engine's choice."""
    t = re.sub(r'\s*,\s*std::less<[^<>]*(<[^<>]*>)?[^<>]*>\s*', '', type_name)
    t = re.sub(r'\s*([<>,])\s*', r'\1', t)
    return t.strip()


def layout_name(type_name):
    """A member's type as layout records name it: a Ptr<T> member has the
    description every Ptr<T> shares, that of PtrBase (inside a container the
    container's own name keeps the pointer's)."""
    t = normalise(type_name)
    return 'PtrBase' if t.startswith('Ptr<') else t


def split_args(inner):
    """Template arguments at the top level of "A,B<C,D>,E"."""
    out, depth, cur = [], 0, ''
    for ch in inner:
        if ch == ',' and depth == 0:
            out.append(cur)
            cur = ''
            continue
        depth += (ch == '<') - (ch == '>')
        cur += ch
    return out + [cur]


class Sym:
    """A Symbol value: its CRC and the text written after it (may be '')."""

    def __init__(self, text='', crc=None):
        self.text = text
        self.crc = symbol_crc(text) if crc is None else crc


class Member:
    def __init__(self, name, type_name, flags=0):
        self.name, self.type, self.flags = name, normalise(type_name), flags


class Class:
    """A class written by its members. `after(w, value)` writes what the
    class's own serialize adds after its members; `noblock` is class flag 0x2
    (its members stand unblocked where it is a member)."""

    def __init__(self, name, members, after=None, noblock=False):
        self.name = normalise(name)
        self.members = [m if isinstance(m, Member) else Member(*m) for m in members]
        self.after = after
        self.noblock = noblock


_FIXED = {
    'int': ('<i', 0), 'long': ('<i', 0), 'unsigned int': ('<I', 0), 'unsigned long': ('<I', 0),
    'Flags': ('<I', 0), 'short': ('<h', 0), 'unsigned short': ('<H', 0), 'char': ('<b', 0),
    'signed char': ('<b', 0), 'unsigned char': ('<B', 0), 'long long': ('<q', 0),
    'unsigned long long': ('<Q', 0), 'float': ('<f', 0.0), 'double': ('<d', 0.0),
}
# Composites of floats, written as their floats in order.
_FLOATS = {
    'Vector2': 2, 'Vector3': 3, 'Vector4': 4, 'Quaternion': 4, 'Color': 4, 'Polar': 3,
    'TRange<float>': 2, 'TRect<float>': 4, 'BoundingBox': 6, 'Sphere': 4, 'Plane': 4,
}
# Stored without a block (type flag 0x2); the bounds and spheres are blocked.
_UNBLOCKED = set(_FIXED) | {'bool', 'Symbol', 'Vector2', 'Vector3', 'Vector4', 'Quaternion', 'Color',
                            'Polar', 'TRange<float>', 'TRect<float>'}
_SEQUENCES = ('DCArray', 'DArray', 'Set', 'List')


class MetaStreamWriter:
    def __init__(self, classes=(), debug_strings=True, blocking=True, symbol_texts=True):
        self.classes = {}
        self.symbol_texts = symbol_texts
        self.custom = {}
        self.debug_strings = debug_strings
        self.blocking = blocking
        self.records = []      # type names in the order first met
        self.body = bytearray()
        for c in classes:
            self.declare(c)

    # --- declarations ------------------------------------------------------
    def declare(self, c):
        self.classes[c.name] = c
        return c

    def declare_custom(self, type_name, write, blocked=True):
        """A type with its own body: write(w, value)."""
        self.custom[normalise(type_name)] = (write, blocked)

    def blocked(self, type_name):
        t = normalise(type_name)
        if t in self.custom:
            return self.custom[t][1]
        if t in self.classes:
            return not self.classes[t].noblock
        return t not in _UNBLOCKED

    @staticmethod
    def stored(type_name):
        return not normalise(type_name).startswith('Ptr<')

    def member_flags(self, m):
        f = m.flags & F_STREAMED
        if not self.stored(m.type):
            f |= F_NOT_SERIALIZED
        if not self.blocked(m.type):
            f |= F_NO_BLOCK
        return f

    def layout_crc(self, c):
        crc = 0
        for m in c.members:
            entry = m.name.encode() + b'\0' + layout_name(m.type).encode() + b'\0' + bytes([self.member_flags(m)])
            crc = crc32(entry, crc)
        return crc

    # --- primitives --------------------------------------------------------
    def raw(self, data):
        self.body += data

    def pack(self, fmt, v):
        self.body += struct.pack(fmt, v)

    def i32(self, v): self.pack('<i', v)
    def u32(self, v): self.pack('<I', v)
    def u64(self, v): self.pack('<Q', v)
    def f32(self, v): self.pack('<f', v)
    def boolean(self, v): self.body += b'1' if v else b'0'

    def string(self, s):
        b = s if isinstance(s, (bytes, bytearray)) else s.encode('latin-1')
        self.u32(len(b))
        self.body += b

    def symbol(self, v):
        if isinstance(v, int):
            v = Sym('', v)
        elif isinstance(v, str):
            v = Sym(v)
        self.u64(v.crc)
        if self.debug_strings:
            self.string(v.text if self.symbol_texts else '')

    def begin_block(self):
        if not self.blocking:
            return None
        at = len(self.body)
        self.u32(0)
        return at

    def end_block(self, at):
        if at is not None:
            struct.pack_into('<I', self.body, at, len(self.body) - at)

    # --- values by type name ----------------------------------------------
    def value(self, type_name, v):
        t = normalise(type_name)
        if t in self.custom:
            return self.custom[t][0](self, v)
        if t in self.classes:
            return self.walk(self.classes[t], v or {})
        if t in _FIXED:
            fmt, default = _FIXED[t]
            return self.pack(fmt, default if v is None else v)
        if t in _FLOATS:
            vals = list(v) if v is not None else [0.0] * _FLOATS[t]
            assert len(vals) == _FLOATS[t], t
            for x in vals:
                self.f32(x)
            return None
        if t == 'bool':
            return self.boolean(bool(v))
        if t == 'String':
            return self.string(v or '')
        if t == 'Symbol':
            return self.symbol(v if v is not None else 0)
        m = re.fullmatch(r'(\w+)<(.*)>', t)
        if not m:
            raise ValueError('no stream form for "%s"' % t)
        head, args = m.group(1), split_args(m.group(2))
        if head in ('Handle', 'HandleLock'):
            return self.string(v or '')
        if head in _SEQUENCES:
            items = list(v or [])
            if head == 'Set':
                items = sorted(items, key=_order_key)
            self.i32(len(items))
            for x in items:
                self.value(args[0], x)
            return None
        if head == 'Map':
            pairs = sorted((v or {}).items(), key=lambda kv: _order_key(kv[0]))
            self.i32(len(pairs))
            for k, x in pairs:
                self.value(args[0], k)
                self.value(args[1], x)
            return None
        if head == 'SArray':
            n = int(args[1])
            items = list(v or [None] * n)
            assert len(items) == n, t
            for x in items:
                self.value(args[0], x)
            return None
        raise ValueError('no stream form for "%s"' % t)

    def walk(self, c, v):
        """A class by its members; v maps member names to values (absent:
        the type's zero value)."""
        if c.name not in self.records:
            self.records.append(c.name)
        for m in c.members:
            if self.member_flags(m) & F_NOT_SERIALIZED:
                continue
            at = self.begin_block() if self.blocked(m.type) and not (m.flags & F_NO_BLOCK) else None
            self.value(m.type, v.get(m.name))
            self.end_block(at)
        if c.after:
            c.after(self, v)

    def write(self, type_name, v):
        """One top-level object."""
        self.value(type_name, v)

    # --- the file ----------------------------------------------------------
    def header(self):
        h = struct.pack('<IIII', MAGIC, HEADER_VERSION, 0, len(self.records))
        for name in self.records:
            c = self.classes[name]
            h += struct.pack('<QII', symbol_crc(c.name), self.layout_crc(c), len(c.members))
            for m in c.members:
                h += struct.pack('<I', len(m.name)) + m.name.encode()
                h += struct.pack('<QI', symbol_crc(layout_name(m.type)), self.member_flags(m))
        return h

    def bytes(self):
        return self.header() + bytes(self.body)

    def save(self, path):
        with open(path, 'wb') as f:
            f.write(self.bytes())


def _order_key(k):
    """Keys in the order containers keep them: numbers by value, texts by
    their bytes, symbols by CRC."""
    if isinstance(k, Sym):
        return (0, k.crc, b'')
    if isinstance(k, str):
        return (1, 0, k.encode('latin-1'))
    return (0, k, b'')


# --- property sets ("prop" and every PropertySet member) -------------------
# A set's own body, not pinned by the layout (the engine's choice): i32
# version 2, u32 persistent flags, i32 parent count and the parents' names
# as Strings, i32 key count, then per key in ascending symbol order: the key
# Symbol, the Symbol of the value's type name and the value in a block.
class Props:
    def __init__(self, keys=None, parents=(), flags=0, version=2):
        # keys: name (or Sym) -> (type name, value)
        self.keys = dict(keys or {})
        self.parents = list(parents)
        self.flags = flags
        self.version = version


def write_props(w, p):
    if p is None:
        p = Props()
    elif isinstance(p, dict):
        p = Props(p)
    w.i32(p.version)
    w.u32(p.flags)
    w.i32(len(p.parents))
    for name in p.parents:
        w.string(name)
    keys = sorted((((k if isinstance(k, Sym) else Sym(k)), tv) for k, tv in p.keys.items()),
                  key=lambda kv: kv[0].crc)
    w.i32(len(keys))
    for key, (type_name, value) in keys:
        w.symbol(key)
        w.symbol(Sym(normalise(type_name)))
        at = w.begin_block()
        w.value(type_name, value)
        w.end_block(at)


# Whether symbols carry their texts; a writer that kept no texts writes ''.
SYMBOL_TEXTS = True


def writer(classes=(), **kw):
    """A writer that knows PropertySet besides the given classes."""
    kw.setdefault('symbol_texts', SYMBOL_TEXTS)
    w = MetaStreamWriter(classes, **kw)
    w.declare_custom('PropertySet', write_props)
    return w


def main(formats, argv):
    """Command line of the format writers: FORMAT [CASE] [--no-symbol-text]
    writes the file to standard output; each format is a function of the case
    name. Without symbol texts the file is the one a program writes that keeps
    no texts of its symbols."""
    import sys
    global SYMBOL_TEXTS
    if '--no-symbol-text' in argv:
        SYMBOL_TEXTS = False
        argv = [a for a in argv if a != '--no-symbol-text']
    name = argv[1] if len(argv) > 1 else ''
    if name not in formats:
        sys.exit('usage: %s {%s} [CASE]' % (argv[0], '|'.join(formats)))
    sys.stdout.buffer.write(formats[name](argv[2] if len(argv) > 2 else ''))
