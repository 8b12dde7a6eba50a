#!/usr/bin/env python3
# Writes a skeleton file (".skl"): one Skeleton, its joint entries by their
# members, from the skeleton layout alone.
#
#   skl.py IN.json OUT
#
# IN.json: {"entries": [{"joint", "parent", "parent_index", "pos": [x, y, z],
#           "quat": [x, y, z, w], "rest": {"rot": [...], "trans": [...]},
#           "global_scale", "local_scale", "anim_scale": [x, y, z],
#           "groups": {name: weight}, "flags"}], "debug_strings": bool,
#           "symbol_texts": bool (false: symbols carry '' as their text, as
#           the engine writes them when it keeps no symbol texts)}
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402
from common import TRANSFORM  # noqa: E402

ENTRY = ms.Class('Skeleton::Entry', [
    ('mJointName', 'Symbol'),
    ('mParentName', 'Symbol'),
    ('mParentIndex', 'int'),
    ('mBoneLength', 'float', ms.F_NOT_SERIALIZED),
    ('mLocalPos', 'Vector3'),
    ('mLocalQuat', 'Quaternion'),
    ('mRestXform', 'Transform'),
    ('mGlobalTranslationScale', 'Vector3'),
    ('mLocalTranslationScale', 'Vector3'),
    ('mAnimTranslationScale', 'Vector3'),
    ('mResourceGroupMembership', 'Map<String, float>'),
    ('mFlags', 'Flags'),
])

SKELETON = ms.Class('Skeleton', [('mEntries', 'DCArray<Skeleton::Entry>')])


def entry(e):
    rest = e.get('rest', {})
    return {
        'mJointName': ms.Sym(e.get('joint', '')),
        'mParentName': ms.Sym(e.get('parent', '')),
        'mParentIndex': e.get('parent_index', -1),
        'mLocalPos': e.get('pos', [0, 0, 0]),
        'mLocalQuat': e.get('quat', [0, 0, 0, 1]),
        'mRestXform': {'mRot': rest.get('rot', [0, 0, 0, 1]), 'mTrans': rest.get('trans', [0, 0, 0])},
        'mGlobalTranslationScale': e.get('global_scale', [1, 1, 1]),
        'mLocalTranslationScale': e.get('local_scale', [1, 1, 1]),
        'mAnimTranslationScale': e.get('anim_scale', [1, 1, 1]),
        'mResourceGroupMembership': e.get('groups', {}),
        'mFlags': e.get('flags', 0),
    }


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer([TRANSFORM, ENTRY, SKELETON], debug_strings=d.get('debug_strings', True),
                  symbol_texts=d.get('symbol_texts', True))
    w.write('Skeleton', {'mEntries': [entry(e) for e in d.get('entries', [])]})
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
