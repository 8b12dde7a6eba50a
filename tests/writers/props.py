#!/usr/bin/env python3
# Independent writers of property-set files ("prop"): a set with a key of
# each plain type, containers, a nested set and two parents.
#   props.py prop [CASE] [--no-symbol-text] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Props, Sym, main, writer  # noqa: E402

PROP_KEYS = {
    'Walk Speed': ('float', 1.75),
    'Lives': ('int', -3),
    'Visible': ('bool', True),
    'Hidden': ('bool', False),
    'Title': ('String', 'The Lighthouse \xe9t\xe9'),
    'Target Node': ('Symbol', Sym('head')),
    'Marker': ('unsigned int', 0xBEEFF00D),
    'Mask': ('Flags', 0x80000005),
    'Ratio': ('double', 0.1),
    'Offset': ('Vector3', (1.0, -2.5, 3.25)),
    'Turn': ('Quaternion', (0.0, 0.5, 0.0, 0.75)),
    'Tint': ('Color', (0.25, 0.5, 0.75, 1.0)),
    'Names': ('DCArray<String>', ['ann', 'bob', '']),
    'Style Props': ('Handle<PropertySet>', 'style_base.prop'),
    'Inner': ('PropertySet', Props({'Depth': ('int', 2), 'Label': ('String', 'inside')})),
}


def prop(case):
    w = writer()
    w.write('PropertySet', Props(PROP_KEYS, parents=['base_a.prop', 'base_b.prop']))
    return w.bytes()


if __name__ == '__main__':
    main({'prop': prop}, sys.argv)
