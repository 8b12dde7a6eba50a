#!/usr/bin/env python3
# Writes a "vox" file: the VoiceData header (its members, with the offset of
# every packet), then the Speex packets back to back, from the voice
# container layout alone. The packets come from an Ogg Speex file (as
# speexenc writes it, one frame per packet): its first two packets (stream
# header and comments) are not voice and are dropped.
#
#   vox.py IN.json OUT
#
# IN.json: {"spx": path, "mode": 0 | 1 | 2, "rate", "length" (default: the
#           packets' samples over the rate), "packet_samples" (default: the
#           mode's frame size), "drop_last": packets left off the end,
#           "encrypted": bool}
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import metastream as ms  # noqa: E402
from make_qvarch import encipher  # noqa: E402  (the archive writer's keyless block cipher)

FRAME_SAMPLES = {0: 160, 1: 320, 2: 640}

VOICE_DATA = ms.Class('VoiceData', [
    ('mbEncrypted', 'bool'),
    ('mLength', 'float'),
    ('mAllPacketsSize', 'int'),
    ('mPacketSamples', 'int'),
    ('mSampleRate', 'int'),
    ('mMode', 'int'),
    # "An array of 32-bit signed": the layout names no container; the engine
    # registers a DCArray<int>, whose form (count, then values) it gives.
    ('mPacketPositions', 'DCArray<int>'),
])


def ogg_packets(data):
    """The packets of an Ogg stream's pages, joined across page borders."""
    packets, cur, at = [], b'', 0
    while at + 27 <= len(data):
        assert data[at:at + 4] == b'OggS', 'not an Ogg page at %d' % at
        nsegs = data[at + 26]
        lacing = data[at + 27:at + 27 + nsegs]
        body = at + 27 + nsegs
        for n in lacing:
            cur += data[body:body + n]
            body += n
            if n < 255:
                packets.append(cur)
                cur = b''
        at = body
    return packets


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    with open(d['spx'], 'rb') as f:
        packets = ogg_packets(f.read())[2:]
    if d.get('drop_last'):
        packets = packets[:-d['drop_last']]
    mode, rate = d['mode'], d['rate']
    samples = d.get('packet_samples', FRAME_SAMPLES[mode])
    positions, at = [], 0
    for p in packets:
        positions.append(at)
        at += len(p)
    encrypted = d.get('encrypted', False)
    if encrypted:
        # Every 64th packet longer than 8 bytes, over its whole 8-byte blocks.
        packets = [encipher(p) if i % 64 == 0 and len(p) > 8 else p for i, p in enumerate(packets)]
    w = ms.writer([VOICE_DATA], debug_strings=d.get('debug_strings', True))
    w.write('VoiceData', {
        'mbEncrypted': encrypted, 'mLength': d.get('length', len(packets) * FRAME_SAMPLES[mode] / rate),
        'mAllPacketsSize': at, 'mPacketSamples': samples, 'mSampleRate': rate, 'mMode': mode,
        'mPacketPositions': positions,
    })
    with open(argv[2], 'wb') as f:
        f.write(w.bytes() + b''.join(packets))


if __name__ == '__main__':
    main(sys.argv)
