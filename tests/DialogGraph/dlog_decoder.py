#!/usr/bin/env python3
# Decodes a "dlog" meta stream from its layout alone: the stream header's
# version records, blocks (a u32 size counting itself), symbols (8 bytes and
# a debug string), then the dialog's own forms: members, folders, nodes as a
# class symbol and body, child and condition sets likewise, property flags
# with one set per bit, visibility with a rule when flagged.
# Usage: dlog_decoder.py HEX NAME=CRC ...   Prints one line per decoded leaf.
import struct
import sys

data = bytes.fromhex(sys.argv[1])
names = {}
for arg in sys.argv[2:]:
    n, c = arg.rsplit('=', 1)
    names[int(c)] = n
p = 0
out = []


def take(fmt, n):
    global p
    v = struct.unpack_from(fmt, data, p)[0]
    p += n
    return v


def u32(): return take('<I', 4)
def i32(): return take('<i', 4)


def string():
    global p
    n = u32()
    s = data[p:p + n].decode('latin-1')
    p += n
    return s


def symbol():
    crc = take('<Q', 8)
    string()   # debug text
    return crc


magic, version, flags, count = u32(), u32(), u32(), u32()
assert magic == 0x31534D45 and version == 1, 'not a meta stream'
records = {}
for _ in range(count):
    t = take('<Q', 8)
    u32()  # layout crc
    members = []
    for _ in range(u32()):
        members.append((string(), take('<Q', 8), u32()))
    records[t] = members

LEAF = {
    'int': lambda: i32(), 'unsigned long': lambda: u32(), 'Flags': lambda: u32(),
    'float': lambda: take('<f', 4), 'bool': lambda: 1 if take('<B', 1) == ord('1') else 0,
    'String': string, 'Symbol': symbol,
}


def value(tcrc, path):
    name = names.get(tcrc)
    if name in LEAF:
        v = LEAF[name]()
        out.append('%s=%s' % (path, v))
        return v
    if name in CUSTOM:
        return CUSTOM[name](tcrc, path)
    if tcrc in records:
        return generic(tcrc, path)
    raise ValueError('no form for %s at %s' % (name or tcrc, path))


def generic(tcrc, path):
    global p
    got = {}
    for mname, mtype, mflags in records[tcrc]:
        if mflags & 0x1:
            continue
        sub = path + '.' + mname
        if mflags & 0x2:
            got[mname] = value(mtype, sub)
            continue
        start = p
        size = u32()
        known = names.get(mtype) in LEAF or names.get(mtype) in CUSTOM or mtype in records
        if known:
            got[mname] = value(mtype, sub)
        else:
            out.append('%s=<%d bytes>' % (sub, size - 4))
        assert known is False or p == start + size, 'block of %s' % sub
        p = start + size
    return got


def polymorphic(path):
    cls = symbol()
    name = names.get(cls, str(cls))
    out.append('%s class %s' % (path, name))
    return value(cls, path)


def counted(path):
    n = i32()
    for i in range(n):
        polymorphic('%s[%d]' % (path, i))
    return n


def dlg(tcrc, path):
    generic(tcrc, path)
    for i in range(i32()):
        value(next(c for c, n in names.items() if n == 'DlgFolder'), '%s.folder[%d]' % (path, i))
    nodes = i32()
    out.append('%s.nodes=%d' % (path, nodes))
    for i in range(nodes):
        polymorphic('node[%d]' % i)


def props(tcrc, path):
    got = generic(tcrc, path)
    assert got.get('mFlags', 0) == 0, 'property sets are not decoded here'


def visibility(tcrc, path):
    got = generic(tcrc, path)
    assert not got.get('mFlags', 0) & 1, 'rules are not decoded here'


CUSTOM = {
    'Dlg': dlg,
    'DlgChildSet': lambda t, path: counted(path + '.children'),
    'DlgConditionSet': lambda t, path: counted(path + '.conditions'),
    'DlgObjectProps': props,
    'DlgVisibilityConditions': visibility,
}

value(next(c for c, n in names.items() if n == 'Dlg'), 'dlg')
assert p == len(data), 'bytes after the dialog: %d' % (len(data) - p)
print('\n'.join(out))
