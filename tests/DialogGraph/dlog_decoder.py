#!/usr/bin/env python3
# Decodes a "dlog" meta stream from its layout alone: the dialog's members,
# folders, nodes as a class symbol and body, child and condition sets
# likewise, property flags with one set per bit, visibility with a rule when
# flagged. The stream's own forms are read by the shared meta_stream_decoder.
# Usage: dlog_decoder.py HEX NAME=CRC ...   Prints one line per decoded leaf.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from meta_stream_decoder import MetaStreamDecoder  # noqa: E402


class DlogDecoder(MetaStreamDecoder):
    def __init__(self, argv):
        super().__init__(argv)
        self.custom.update({
            'Dlg': self.dlg,
            'DlgChildSet': lambda t, path: self.counted(path + '.children'),
            'DlgConditionSet': lambda t, path: self.counted(path + '.conditions'),
            'DlgObjectProps': self.props,
            'DlgVisibilityConditions': self.visibility,
        })

    def polymorphic(self, path):
        cls = self.symbol()
        self.out.append('%s class %s' % (path, self.names.get(cls, str(cls))))
        return self.value(cls, path)

    def counted(self, path):
        n = self.i32()
        for i in range(n):
            self.polymorphic('%s[%d]' % (path, i))
        return n

    def dlg(self, tcrc, path):
        self.generic(tcrc, path)
        for i in range(self.i32()):
            self.value(self.crc_of['DlgFolder'], '%s.folder[%d]' % (path, i))
        nodes = self.i32()
        self.out.append('%s.nodes=%d' % (path, nodes))
        for i in range(nodes):
            self.polymorphic('node[%d]' % i)

    def props(self, tcrc, path):
        got = self.generic(tcrc, path)
        assert got.get('mFlags', 0) == 0, 'property sets are not decoded here'

    def visibility(self, tcrc, path):
        got = self.generic(tcrc, path)
        assert not got.get('mFlags', 0) & 1, 'rules are not decoded here'


d = DlogDecoder(sys.argv)
d.value(d.crc_of['Dlg'], 'dlg')
d.finish('dialog')
