#!/usr/bin/env python3
# What several format writers share beyond the meta-stream writer: the
# Transform class and symbols written with or without their texts.
import metastream as ms

# The rotation, then the translation. No class flag 0x2: a Transform member
# stands in a block.
TRANSFORM = ms.Class('Transform', [('mRot', 'Quaternion'), ('mTrans', 'Vector3')])


def sym(name, texts=True):
    """The Symbol of a name; without texts it carries '' as its text, as the
    engine writes symbols when it keeps no symbol texts."""
    return ms.Sym(name) if texts else ms.Sym('', ms.symbol_crc(name))
