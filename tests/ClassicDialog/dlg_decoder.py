#!/usr/bin/env python3
# Decodes a classic dialog ".dlg" meta stream from its layout alone: the
# resource's members, then six element counts and per type the ids and the
# bodies. Only named types are decoded; members of the others (handles,
# notes) are skipped by their block size. The stream's own forms are read by
# the shared meta_stream_decoder. Usage: dlg_decoder.py HEX NAME=CRC ...
# One line per leaf.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from meta_stream_decoder import MetaStreamDecoder  # noqa: E402


class DlgDecoder(MetaStreamDecoder):
    def __init__(self, argv):
        super().__init__(argv)
        self.leaf['DArray<int>'] = lambda: [self.i32() for _ in range(self.i32())]
        self.leaf['DArray<DialogExchange::ExchangeElem>'] = \
            lambda: [(self.i32(), self.i32()) for _ in range(self.i32())]

    def decodable(self, tcrc):
        name = self.names.get(tcrc)
        return name in self.leaf or (tcrc in self.records and name is not None)

    def block_may_hold_more(self, member):
        # A base part may carry a rule or references after its members.
        return member == 'Baseclass_DialogBase'


d = DlgDecoder(sys.argv)
d.generic(d.crc_of['DialogResource'], 'res')
counts = [d.i32() for _ in range(6)]
d.out.append('counts=%s' % counts)
for kind, n in zip(['DialogDialog', 'DialogBranch', 'DialogItem', 'DialogExchange', 'DialogLine', 'DialogText'], counts):
    ids = [d.i32() for _ in range(n)]
    for i in ids:
        d.value(d.crc_of[kind], '%s[%d]' % (kind, i))
d.finish('resource')
