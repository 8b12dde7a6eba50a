#!/usr/bin/env python3
# Writes an "aud" file: the AudioData header (its members, then the wave
# format), then the payload (an Ogg Vorbis stream) to the end of the file,
# from the audio container layout alone.
#
#   aud.py IN.json OUT
#
# IN.json: {"filename", "length", "channels", "bits", "rate", "avg_rate",
#           "block_align", "format_tag", "payload": path of the Ogg file}
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402


def wave_format(w, v):
    # Written by the class's own serialize after its members; the layout does
    # not say whether it stands in a block: the engine writes it bare.
    w.raw(struct.pack('<HHIIHHii', v['channels'], v['bits'], v['rate'], v['avg_rate'], v['block_align'],
                      v['format_tag'], 0, 0))


AUDIO_DATA = ms.Class('AudioData', [('mFilename', 'String'), ('mLength', 'float')], after=wave_format)


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer([AUDIO_DATA], debug_strings=d.get('debug_strings', True))
    rate = d.get('rate', 44100)
    channels = d.get('channels', 1)
    bits = d.get('bits', 16)
    w.write('AudioData', {
        'mFilename': d.get('filename', ''), 'mLength': d.get('length', 0.0),
        'channels': channels, 'bits': bits, 'rate': rate,
        'avg_rate': d.get('avg_rate', rate * channels * bits // 8),
        'block_align': d.get('block_align', channels * bits // 8), 'format_tag': d.get('format_tag', 1),
    })
    payload = b''
    if 'payload' in d:
        with open(d['payload'], 'rb') as f:
            payload = f.read()
    with open(argv[2], 'wb') as f:
        f.write(w.bytes() + payload)


if __name__ == '__main__':
    main(sys.argv)
