#!/usr/bin/env python3
# Decodes a classic dialog ".dlg" meta stream from its layout alone: the
# stream header's version records and member blocks (a u32 size counting
# itself), the resource's members, then six element counts and per type the
# ids and the bodies. Members of types it has no form for are skipped by
# their block size. Usage: dlg_decoder.py HEX NAME=CRC ...  One line per leaf.
import struct
import sys

data = bytes.fromhex(sys.argv[1])
names = {}
for arg in sys.argv[2:]:
    n, c = arg.rsplit('=', 1)
    names[int(c)] = n
crc_of = {n: c for c, n in names.items()}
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
    string()
    return crc


magic, version, flags, count = u32(), u32(), u32(), u32()
assert magic == 0x31534D45 and version == 1, 'not a meta stream'
records = {}
for _ in range(count):
    t = take('<Q', 8)
    u32()
    members = []
    for _ in range(u32()):
        members.append((string(), take('<Q', 8), u32()))
    records[t] = members


def int_array():
    return [i32() for _ in range(i32())]


LEAF = {
    'int': i32, 'unsigned int': u32, 'unsigned long': u32, 'Flags': u32, 'bool': lambda: 1 if take('<B', 1) == ord('1') else 0,
    'String': string, 'Symbol': symbol, 'DArray<int>': int_array,
    'DArray<DialogExchange::ExchangeElem>': lambda: [(i32(), i32()) for _ in range(i32())],
}


def value(tcrc, path):
    name = names.get(tcrc)
    if name in LEAF:
        v = LEAF[name]()
        out.append('%s=%s' % (path, v))
        return v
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
        # Only the named types are decoded; the others (handles, notes) are skipped whole.
        if names.get(mtype) in LEAF or (mtype in records and mtype in names):
            got[mname] = value(mtype, sub)
            # A base part may carry a rule or references after its members: the block says where it ends.
            assert p == start + size or mname == 'Baseclass_DialogBase', 'block of %s' % sub
        p = start + size
    return got


res = generic(crc_of['DialogResource'], 'res')
counts = [i32() for _ in range(6)]
out.append('counts=%s' % counts)
for kind, n in zip(['DialogDialog', 'DialogBranch', 'DialogItem', 'DialogExchange', 'DialogLine', 'DialogText'], counts):
    ids = [i32() for _ in range(n)]
    for i in ids:
        value(crc_of[kind], '%s[%d]' % (kind, i))
assert p == len(data), 'bytes after the resource: %d' % (len(data) - p)
print('\n'.join(out))
