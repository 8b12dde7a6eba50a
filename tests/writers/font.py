#!/usr/bin/env python3
# Writes a font file (".font"): one Font by its members, from the font file
# layout alone; its texture pages are textures held by value, each written
# as the body of a texture file.
#
#   font.py IN.json OUT
#
# IN.json: {"members": {"mName", "mbFiltered", "mHeight", "mWiiScale",
#           "mFontScale"}, "glyphs": [{"page", "rect": [left, right, top,
#           bottom], "width", "height"}], "pages": [texture as d3dtx.py takes],
#           "trailing_pages": bool (the earlier form, below)}
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import d3dtx  # noqa: E402
import metastream as ms  # noqa: E402

# Class flag 0x2: the rectangle's floats stand unblocked inside a glyph.
RECT = ms.Class('TRect<float>', [('left', 'float'), ('right', 'float'), ('top', 'float'), ('bottom', 'float')],
                noblock=True)

GLYPH = ms.Class('Font::GlyphInfo', [
    ('mTexturePage', 'int'),
    ('mGlyph', 'TRect<float>'),
    ('mWidth', 'float'),
    ('mHeight', 'float'),
])

FONT = ms.Class('Font', [
    ('mName', 'String'),
    ('mbFiltered', 'bool'),
    ('mHeight', 'float'),
    ('mWiiScale', 'float'),
    ('mFontScale', 'float'),
    ('mGlyphInfo', 'DCArray<Font::GlyphInfo>'),
    ('mTexturePages', 'DCArray<Q5Texture>'),
])

# The form the engine's font tool wrote before the pages were a member (the
# engine's own earlier design; the layout has the member): the six members,
# then a 32-bit count and the textures, each as the body of a texture file.
def _trailing_pages(w, v):
    w.i32(len(v['mTexturePages']))
    for page in v['mTexturePages']:
        w.value('Q5Texture', page)


EARLIER_FONT = ms.Class('Font', FONT.members[:-1], after=_trailing_pages)

# The values of a new font.
DEFAULTS = {'mbFiltered': True, 'mWiiScale': 0.5, 'mFontScale': 1.0}


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer(debug_strings=d.get('debug_strings', True))
    d3dtx.declare(w)
    for c in (RECT, GLYPH, EARLIER_FONT if d.get('trailing_pages') else FONT):
        w.declare(c)
    v = dict(DEFAULTS)
    v.update(d.get('members', {}))
    v['mGlyphInfo'] = [{'mTexturePage': g.get('page', 0),
                        'mGlyph': dict(zip(('left', 'right', 'top', 'bottom'), g.get('rect', [0, 0, 0, 0]))),
                        'mWidth': g.get('width', -1.0), 'mHeight': g.get('height', -1.0)}
                       for g in d.get('glyphs', [])]
    v['mTexturePages'] = [d3dtx.texture_value(p) for p in d.get('pages', [])]
    w.write('Font', v)
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
