#!/usr/bin/env python3
# The byte-level reading the dialog file decoders share, written from the
# meta stream layout alone: the stream header's version records, member
# blocks (a u32 size counting itself; members flagged 0x1 are absent, 0x2
# unblocked), strings (u32 length and bytes) and symbols (8-byte CRC and a
# debug string). A decoder is made from the command line "HEX NAME=CRC ...".
import struct

META_STREAM_MAGIC = 0x31534D45


class MetaStreamDecoder:
    def __init__(self, argv):
        self.data = bytes.fromhex(argv[1])
        self.names = {}
        for arg in argv[2:]:
            n, c = arg.rsplit('=', 1)
            self.names[int(c)] = n
        self.crc_of = {n: c for c, n in self.names.items()}
        self.p = 0
        self.out = []
        self.leaf = {
            'int': self.i32, 'unsigned int': self.u32, 'unsigned long': self.u32, 'Flags': self.u32,
            'float': lambda: self.take('<f', 4), 'bool': self.boolean, 'String': self.string,
            'Symbol': self.symbol,
        }
        # Type name -> function(type crc, path) for bodies the generic pass cannot read.
        self.custom = {}
        self.records = self.header()

    def take(self, fmt, n):
        v = struct.unpack_from(fmt, self.data, self.p)[0]
        self.p += n
        return v

    def u32(self): return self.take('<I', 4)
    def i32(self): return self.take('<i', 4)
    def boolean(self): return 1 if self.take('<B', 1) == ord('1') else 0

    def string(self):
        n = self.u32()
        s = self.data[self.p:self.p + n].decode('latin-1')
        self.p += n
        return s

    def symbol(self):
        crc = self.take('<Q', 8)
        self.string()   # debug text
        return crc

    def header(self):
        magic, version, flags, count = self.u32(), self.u32(), self.u32(), self.u32()
        assert magic == META_STREAM_MAGIC and version == 1, 'not a meta stream'
        records = {}
        for _ in range(count):
            t = self.take('<Q', 8)
            self.u32()  # layout crc
            members = []
            for _ in range(self.u32()):
                members.append((self.string(), self.take('<Q', 8), self.u32()))
            records[t] = members
        return records

    def decodable(self, tcrc):
        """Whether a member block of this type is read rather than skipped."""
        name = self.names.get(tcrc)
        return name in self.leaf or name in self.custom or tcrc in self.records

    def block_may_hold_more(self, member):
        """Whether a member's block may end after what its members read."""
        return False

    def value(self, tcrc, path):
        name = self.names.get(tcrc)
        if name in self.leaf:
            v = self.leaf[name]()
            self.out.append('%s=%s' % (path, v))
            return v
        if name in self.custom:
            return self.custom[name](tcrc, path)
        if tcrc in self.records:
            return self.generic(tcrc, path)
        raise ValueError('no form for %s at %s' % (name or tcrc, path))

    def generic(self, tcrc, path):
        got = {}
        for mname, mtype, mflags in self.records[tcrc]:
            if mflags & 0x1:
                continue
            sub = path + '.' + mname
            if mflags & 0x2:
                got[mname] = self.value(mtype, sub)
                continue
            start = self.p
            size = self.u32()
            if self.decodable(mtype):
                got[mname] = self.value(mtype, sub)
                assert self.p == start + size or self.block_may_hold_more(mname), 'block of %s' % sub
            else:
                self.out.append('%s=<%d bytes>' % (sub, size - 4))
            self.p = start + size
        return got

    def finish(self, what):
        assert self.p == len(self.data), 'bytes after the %s: %d' % (what, len(self.data) - self.p)
        print('\n'.join(self.out))
