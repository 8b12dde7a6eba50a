#!/usr/bin/env python3
# Writes a texture file (".d3dtx"): one Q5Texture by its members, then the
# data blocks its members announce, from the texture file layout alone.
#
#   d3dtx.py IN.json OUT
#
# IN.json: {"members": {name: value}, "d3d": hex, "tpl": hex,
#           "pvr": {...} (see pvr()), "second": texture, "normal": texture,
#           "detail": texture, "debug_strings": bool}
# Absent members take the values a new texture has: repeat/repeat/filtered
# sampler, mbIsMipMapped true, mAlphaMode -1, mTextureDataFormats 1.
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402

# Sampler word: wrap U bits 0-3, wrap V bits 4-7, filtered bit 8, bits 9-12 reserved.
CLAMP, REPEAT = 0, 1


def sampler_word(wrap_u=REPEAT, wrap_v=REPEAT, filtered=True, reserved=0):
    return (wrap_u & 0xF) | (wrap_v & 0xF) << 4 | (1 if filtered else 0) << 8 | (reserved & 0xF) << 9


SAMPLER = ms.Class('Q5SamplerStateBlock', [('mData', 'unsigned long')])

# Data blocks announced by mTextureDataFormats.
HAS_TPL, HAS_SECOND, HAS_DETAIL, HAS_NORMAL_MAP, HAS_PVR = 0x2, 0x8, 0x10, 0x20, 0x400

DEFAULTS = {
    'mSamplerState': {'mData': sampler_word()},
    'mbIsMipMapped': True,
    'mAlphaMode': -1,
    'mTextureDataFormats': 1,
}

# PVR version-2 pixel formats (the low byte of the header's flags word).
PVRTC2, PVRTC4, RGBA4444, RGBA5551, RGB565 = 0x0C, 0x0D, 0x10, 0x11, 0x13


def level_sizes(fmt, width, height, count):
    """Bytes of each level, largest first, as the reader steps through them."""
    out = []
    for _ in range(count):
        if fmt == PVRTC4:
            out.append(max(2, height // 4) * 8 * max(2, width // 4))
        elif fmt == PVRTC2:
            out.append(max(2, height // 4) * 8 * max(2, width // 8))
        else:
            out.append(width * height * 2)
        width, height = max(1, width // 2), max(1, height // 2)
    return out


def pvr(p):
    """A PVR version-2 payload: the 52-byte header, then the levels.
    p: {"format", "width", "height", "mips" (levels after the first),
        "alpha_mask", "levels": [hex per level] or "fill": 16-bit word for
        every pixel of every level (16-bit formats), "data_size" (override)}"""
    fmt, w, h, mips = p['format'], p['width'], p['height'], p.get('mips', 0)
    if 'levels' in p:
        data = b''.join(bytes.fromhex(x) for x in p['levels'])
    else:
        word = struct.pack('<H', p.get('fill', 0))
        data = b''.join(word * (n // 2) for n in level_sizes(fmt, w, h, mips + 1))
    size = p.get('data_size', len(data))
    tag = b'PVR!'
    # The mipmap flag bit (0x100) stands beside the format: the reader takes
    # the format from the low byte only.
    header = struct.pack('<IIIIIIIIIII4sI', 52, h, w, mips, fmt | 0x100 * bool(mips), size, 16,
                         0xF800, 0x07E0, 0x001F, p.get('alpha_mask', 0), tag, 1)
    return header + data


def write_after(w, v):
    """The data blocks after the members, in the reader's order."""
    flags = v.get('mTextureDataFormats', 0)
    if v.get('mbHasTextureData'):
        d3d = bytes.fromhex(v.get('@d3d', ''))
        w.u32(len(d3d))
        w.raw(d3d)
    if flags & HAS_TPL and v.get('mTplTexutreDataSize', 0) > 0:
        w.raw(bytes.fromhex(v.get('@tpl', '')))
    if flags & HAS_PVR:
        payload = pvr(v['@pvr']) if '@pvr' in v else b''
        w.u32(len(payload))
        w.raw(payload)
    # A nested texture is the body of a texture in the same stream, with no
    # header of its own: the layout leaves this open; the engine reads it so.
    for bit, key in ((HAS_SECOND, '@second'), (HAS_NORMAL_MAP, '@normal'), (HAS_DETAIL, '@detail')):
        if flags & bit:
            w.value('Q5Texture', texture_value(v.get(key, {})))


def write_tool_props(w, v):
    # Its own serialize writes the one flag; a written flag is always false.
    w.boolean(False)


TEXTURE = ms.Class('Q5Texture', [
    ('mSamplerState', 'Q5SamplerStateBlock'),
    ('mName', 'String'),
    ('mImportName', 'String'),
    ('mToolProps', 'ToolProps', 0x20),
    ('mbHasTextureData', 'bool'),
    ('mbIsMipMapped', 'bool'),
    ('mbEmbedMipMaps', 'bool'),
    ('mNumMipLevels', 'unsigned int'),
    ('mD3DFormat', 'int', 0x40),
    ('mWidth', 'unsigned int'),
    ('mHeight', 'unsigned int'),
    ('mWiiForceWidth', 'unsigned int'),
    ('mWiiForceHeight', 'unsigned int'),
    ('mbWiiForceUncompressed', 'bool'),
    ('mType', 'int'),
    ('mTextureDataFormats', 'Flags'),
    ('mTplTexutreDataSize', 'int'),
    ('mTplAlphaDataSize', 'int'),
    ('mJPEGTextureDataSize', 'int'),
    ('mAlphaMode', 'int', 0x40),
    ('mWiiTextureFormat', 'int', 0x40),
    ('mbAlphaHDR', 'bool'),
    ('mbEncrypted', 'bool'),
    ('mDetailMapBrightness', 'float'),
    ('mNormalMapFmt', 'unsigned long'),
    ('mbEnablePreview', 'bool', ms.F_NOT_SERIALIZED),
    ('mbForcePreviewRebuild', 'bool', ms.F_NOT_SERIALIZED),
], after=write_after)


def texture_value(t):
    """A texture description from the JSON form to the member values the
    class walk takes; the data blocks ride along under '@' keys."""
    v = dict(DEFAULTS)
    v.update(t.get('members', {}))
    if isinstance(v['mSamplerState'], int):
        v['mSamplerState'] = {'mData': v['mSamplerState']}
    for key in ('d3d', 'tpl', 'pvr', 'second', 'normal', 'detail'):
        if key in t:
            v['@' + key] = t[key]
    return v


def declare(w):
    """Declares the texture's classes on a writer (also for fonts)."""
    w.declare(SAMPLER)
    w.declare(TEXTURE)
    w.declare_custom('ToolProps', write_tool_props, blocked=False)


def main(argv):
    with open(argv[1]) as f:
        t = json.load(f)
    w = ms.writer(debug_strings=t.get('debug_strings', True))
    declare(w)
    w.write('Q5Texture', texture_value(t))
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
