#!/usr/bin/env python3
# Writes an animation file (".anm"): the Animation members, then one block
# holding the value section in any of its five layouts (versions 0 to 4),
# from the animation layout alone.
#
#   anm.py IN.json OUT
#
# IN.json: {"version" (0-4), "flags", "name", "length", "symbol_texts": bool,
#           "values": [{"class": "KeyframedValue<T>" | "SingleValue<T>",
#                       "name", "flags",      (in the value body: keyframed)
#                       "file_flags",         (the flags words, versions 3+)
#                       "file_name",          (the trailing names, versions 2+)
#                       "min", "max", "samples": [[time, interpolate,
#                       tangent, value]], "value"}]}
# T is one of float, int, bool, Vector3, Quaternion, Transform (a value of a
# Transform is {"rot": [x, y, z, w], "trans": [x, y, z]}). Values of one class
# stand together, in the order their class first appears.
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402
from common import TRANSFORM  # noqa: E402

ANIMATION = ms.Class('Animation', [
    ('mVersion', 'int'),
    ('mFlags', 'Flags'),
    ('mName', 'Symbol'),
    ('mLength', 'float'),
    ('mValues', 'DCArray<Ptr<AnimationValueInterfaceBase>>', ms.F_NOT_SERIALIZED),
])

VALUE_BASE = ms.Class('AnimationValueInterfaceBase', [('mName', 'Symbol'), ('mFlags', 'int')])


def keyframed_classes(t):
    """The classes a KeyframedValue<T> body walks."""
    return [
        ms.Class('AnimatedValueInterface<%s>' % t, [
            ('Baseclass_AnimationValueInterfaceBase', 'AnimationValueInterfaceBase', ms.F_BASE_CLASS)]),
        ms.Class('KeyframedValue<%s>::Sample' % t, [
            ('mTime', 'float'),
            ('mbInterpolateToNextKey', 'bool'),
            ('mTangentMode', 'int', 0x40),
            ('mValue', t),
            ('mRecipTimeToNextSample', 'float', 0x21),
        ]),
        # The interface base's class is never stored (class flag 0x1): its
        # member is absent, and the record says so.
        ms.Class('KeyframedValue<%s>' % t, [
            ('Baseclass_AnimatedValueInterface<T>', 'AnimatedValueInterface<%s>' % t, ms.F_BASE_CLASS),
            ('Baseclass_KeyframedValueInterface', 'KeyframedValueInterface', ms.F_BASE_CLASS | ms.F_NOT_SERIALIZED),
            ('mMinVal', t),
            ('mMaxVal', t),
            ('mSamples', 'DCArray<KeyframedValue<%s>::Sample>' % t),
        ]),
    ]


def typed(t, v):
    if t == 'Transform':
        return {'mRot': v.get('rot', [0, 0, 0, 1]), 'mTrans': v.get('trans', [0, 0, 0])}
    return v


class Values:
    """Writes value sections on a writer."""

    def __init__(self, w):
        self.w = w

    def body(self, v):
        """A value's body, as its class's SerializeIn reads it."""
        w, cls = self.w, v['class']
        m = re.fullmatch(r'(KeyframedValue|SingleValue)<(.*)>', cls)
        kind, t = m.group(1), m.group(2)
        if kind == 'SingleValue':
            # Its own serialize: the value alone, by T's serializer.
            w.value(t, typed(t, v.get('value')))
            return
        for c in keyframed_classes(t):
            if c.name not in w.classes:
                w.declare(c)
        w.value(cls, {
            'Baseclass_AnimatedValueInterface<T>': {'Baseclass_AnimationValueInterfaceBase': {
                'mName': ms.Sym(v.get('name', '')), 'mFlags': v.get('flags', 0)}},
            'mMinVal': typed(t, v.get('min')), 'mMaxVal': typed(t, v.get('max')),
            'mSamples': [{'mTime': s[0], 'mbInterpolateToNextKey': s[1], 'mTangentMode': s[2],
                          'mValue': typed(t, s[3])} for s in v.get('samples', [])],
        })

    def section(self, version, values):
        w = self.w
        groups = {}
        for v in values:
            groups.setdefault(v['class'], []).append(v)
        ordered = [v for vs in groups.values() for v in vs]
        w.i32(len(ordered))
        if version >= 4:
            w.i32(0)   # no data block: these classes take nothing from it
            w.i32(len(groups))
            for cls, vs in groups.items():
                w.symbol(ms.Sym(cls))
                w.pack('<H', len(vs))
                w.pack('<H', 0)
            for v in ordered:
                self.body(v)
        else:
            w.i32(len(groups))
            for cls, vs in groups.items():
                if version == 0:
                    w.string(cls)
                else:
                    w.symbol(ms.Sym(cls))
                w.i32(len(vs))
                for v in vs:
                    self.body(v)
        if version >= 3:
            for v in ordered:
                w.u32(v.get('file_flags', v.get('flags', 0)))
        if version >= 2:
            w.pack('<H', 0)   # no name bit stream: the names follow as Symbols
            for v in ordered:
                w.symbol(ms.Sym(v.get('file_name', v.get('name', ''))))


def write_value_block(w, v):
    """What the animation's own serialize adds after its members: one block
    holding the value section."""
    at = w.begin_block()
    Values(w).section(v['mVersion'], v['@values'])
    w.end_block(at)


ANIMATION.after = write_value_block


def declare(w):
    for c in (TRANSFORM, ANIMATION, VALUE_BASE):
        w.declare(c)


def animation_value(d):
    """An animation description (as IN.json gives it) as the Animation class
    walk takes it."""
    return {'mVersion': d.get('version', 4), 'mFlags': d.get('flags', 0), 'mName': ms.Sym(d.get('name', '')),
            'mLength': d.get('length', 0.0), '@values': d.get('values', [])}


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer(debug_strings=d.get('debug_strings', True), symbol_texts=d.get('symbol_texts', True))
    declare(w)
    w.write('Animation', animation_value(d))
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
