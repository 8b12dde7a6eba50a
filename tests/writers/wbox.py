#!/usr/bin/env python3
# Writes a walk-box file (".wbox"): one WalkBoxes by its members, from the
# walk-box layout alone.
#
#   wbox.py IN.json OUT
#
# IN.json: {"name", "verts": [{"pos": [x, y, z], "flags"}],
#           "tris": [{"verts": [a, b, c], "flags", "normal", "quad_buddy",
#                     "max_radius", "edges": [{"v1", "v2", "dest",
#                     "dest_edge", "dir", "max_radius"}] * 3,
#                     "offsets": [i] * 3, "scales": [f] * 3}],
#           "normals": [[x, y, z]], "quads": [[a, b, c, d]]}
# What a triangle leaves out takes the values of a new one (-1 indices, 0).
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402

# The edge's flag word is not written; the layout leaves open whether it is
# registered. The engine registers it first, not serialized, so its layout
# record lists it.
EDGE = ms.Class('WalkBoxes::Edge', [
    ('mEdgeFlags', 'Flags', ms.F_NOT_SERIALIZED),
    ('mV1', 'int'),
    ('mV2', 'int'),
    ('mEdgeDest', 'int'),
    ('mEdgeDestEdge', 'int'),
    ('mEdgeDir', 'int'),
    ('mMaxRadius', 'float'),
])

TRI = ms.Class('WalkBoxes::Tri', [
    ('mFlags', 'Flags'),
    ('mNormal', 'int'),
    ('mQuadBuddy', 'int'),
    ('mMaxRadius', 'float'),
    ('mVerts', 'SArray<int,3>'),
    ('mEdgeInfo', 'SArray<WalkBoxes::Edge,3>'),
    ('mVertOffsets', 'SArray<int,3>'),
    ('mVertScales', 'SArray<float,3>'),
])

VERT = ms.Class('WalkBoxes::Vert', [('mFlags', 'Flags'), ('mPos', 'Vector3')])

QUAD = ms.Class('WalkBoxes::Quad', [('mVerts', 'SArray<int,4>')])

WALKBOXES = ms.Class('WalkBoxes', [
    ('mName', 'String'),
    ('mTris', 'DCArray<WalkBoxes::Tri>'),
    ('mVerts', 'DCArray<WalkBoxes::Vert>'),
    ('mNormals', 'DCArray<Vector3>'),
    ('mQuads', 'DCArray<WalkBoxes::Quad>'),
])


def edge(e):
    return {'mV1': e.get('v1', 0), 'mV2': e.get('v2', 0), 'mEdgeDest': e.get('dest', -1),
            'mEdgeDestEdge': e.get('dest_edge', -1), 'mEdgeDir': e.get('dir', -1),
            'mMaxRadius': e.get('max_radius', 0.0)}


def tri(t):
    v = t['verts']
    edges = t.get('edges') or [{'v1': v[k], 'v2': v[(k + 1) % 3]} for k in range(3)]
    return {'mFlags': t.get('flags', 0), 'mNormal': t.get('normal', -1), 'mQuadBuddy': t.get('quad_buddy', -1),
            'mMaxRadius': t.get('max_radius', 0.0), 'mVerts': v, 'mEdgeInfo': [edge(e) for e in edges],
            'mVertOffsets': t.get('offsets', [-1, -1, -1]), 'mVertScales': t.get('scales', [0.0, 0.0, 0.0])}


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer([EDGE, TRI, VERT, QUAD, WALKBOXES], debug_strings=d.get('debug_strings', True))
    w.write('WalkBoxes', {
        'mName': d.get('name', ''),
        'mTris': [tri(t) for t in d.get('tris', [])],
        'mVerts': [{'mFlags': v.get('flags', 0), 'mPos': v['pos']} for v in d.get('verts', [])],
        'mNormals': d.get('normals', []),
        'mQuads': [{'mVerts': q} for q in d.get('quads', [])],
    })
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
