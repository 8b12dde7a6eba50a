#!/usr/bin/env python3
# Writes a mesh file (".d3dmesh"): the D3DMesh members (its triangle sets and
# records), then the stream section (the index buffer and the vertex streams,
# each a buffer header and raw data), from the mesh layout alone.
#
#   d3dmesh.py IN.json OUT
#
# IN.json: {"members": {D3DMesh member: value, ...}, "sets": [{TriangleSet
#   member: value}], "indices": [i] (16-bit), "positions": [[x, y, z]],
#   "normals", "tangents": [[x, y, z]], "uv0", "uv1": [[u, v]], "alpha": [a],
#   "symbol_texts": bool}
# Absent members take the values of a new mesh and a new triangle set; the
# stream bits of mFlags follow the streams given.
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402

PALETTE_ENTRY = ms.Class('D3DMesh::PaletteEntry', [
    ('mBoneName', 'Symbol'), ('mSkeletonIndex', 'int', ms.F_NOT_SERIALIZED)])
BONE_ENTRY = ms.Class('D3DMesh::BoneEntry', [
    ('mBoneName', 'Symbol'), ('mTextureIndex', 'unsigned int'),
    ('mSkeletonIndex', 'unsigned int', ms.F_NOT_SERIALIZED)])
SKINNING_ENTRY = ms.Class('D3DMesh::SkinningEntry', [
    ('mNumVerts', 'unsigned int'), ('mBoneCount', 'unsigned int'), ('mBoneIndex', 'SArray<unsigned short, 3>')])
VERTEX_ANIMATION = ms.Class('D3DMesh::VertexAnimation', [
    ('mName', 'Symbol'), ('mResourceGroupMembership', 'Map<Symbol, float>'), ('mStartIndex', 'int'),
    ('mNumVertices', 'int')])
ANIMATED_VERTEX_ENTRY = ms.Class('D3DMesh::AnimatedVertexEntry', [
    ('mGroupName', 'Symbol'), ('mSubGroupName', 'Symbol'), ('mBufferIndices', 'DArray<int>'),
    ('mResourceGroupMembership', 'Map<Symbol, float>'), ('mBufferOffset', 'int')])
ANIMATED_VERTEX_SUB_GROUP = ms.Class('D3DMesh::AnimatedVertexSubGroupEntry', [
    ('mName', 'Symbol'), ('mResourceGroupMembership', 'Map<Symbol, float>'), ('mVertexIndices', 'DArray<int>'),
    ('mVertexOffset', 'int'), ('mNumVertices', 'int')])
ANIMATED_VERTEX_GROUP = ms.Class('D3DMesh::AnimatedVertexGroupEntry', [
    ('mName', 'Symbol'), ('mSubEntries', 'Map<Symbol, D3DMesh::AnimatedVertexSubGroupEntry>'),
    ('mVertexOffset', 'int')])

BLACK, RED = [0, 0, 0, 1], [1, 0, 0, 1]

# (name, type, flags, the value of a new triangle set)
SET_MEMBERS = [
    ('mVertexShaderName', 'Symbol', 0, ''), ('mPixelShaderName', 'Symbol', 0, ''),
    ('mBonePaletteIndex', 'int', 0, -1), ('mBoneMatrixIndex', 'int', 0, -1), ('mGeometryFormat', 'int', 0, 0),
    ('mMinVertIndex', 'int', 0, 0), ('mMaxVertIndex', 'int', 0, 0), ('mStartIndex', 'int', 0, 0),
    ('mNumPrimitives', 'int', 0, 0), ('mLightingGroup', 'Symbol', 0, 'default'),
    ('mBoundingBox', 'BoundingBox', 0, [0] * 6), ('mBoundingSphere', 'Sphere', 0, [0] * 4),
    ('mDiffuseTextureIndex', 'int', 0, -1), ('mLightMapTextureIndex', 'int', 0, -1),
    ('mhDiffuseMap', 'Handle<Q5Texture>', 0, ''), ('mhSpecularColorMap', 'Handle<Q5Texture>', 0, ''),
    ('mhDetailMap', 'Handle<Q5Texture>', 0, ''), ('mhLightMap', 'Handle<Q5Texture>', 0, ''),
    ('mhBumpMap', 'Handle<Q5Texture>', 0, ''), ('mhAmbientMap', 'Handle<Q5Texture>', 0, ''),
    ('mhToonLightQuantized', 'Handle<Q5Texture>', 0, ''), ('mbHasPixelShader_RemoveMe', 'bool', 0, False),
    ('mTriStrips', 'DCArray<unsigned short>', 0, []), ('mNumTotalIndices', 'int', 0, 0),
    ('mbDoubleSided', 'bool', 0, False), ('mbBumpEffectsSpecular', 'bool', 0, True),
    ('mfBumpHeight', 'float', 0, 1.0), ('mbBumpAsNormalMap', 'bool', 0, False),
    ('mhEnvMap', 'Handle<Q5Texture>', 0, ''), ('mfEccentricity', 'float', 0, 0.0),
    ('mSpecularColor', 'Color', 0, BLACK), ('mAmbientColor', 'Color', 0, BLACK),
    ('mbSelfIlluminated', 'bool', 0, False), ('mToonMaterialColor', 'Color', 0, BLACK),
    ('mToonOutlineColor', 'Color', 0, RED), ('mToonOutlineSize', 'float', 0, 3.0),
    ('mToonOffset', 'Vector2', 0, [0, 0]), ('mToonEnvLighting', 'bool', 0, False),
    ('mToonNoNormalDeform', 'bool', 0, False), ('mNeedSWSkinning', 'bool', 0, False),
    ('mNeedComputeOutline', 'bool', 0, False), ('mNeedRenderOutline', 'bool', 0, False),
    ('mToonMaxZConstOutlineSize', 'float', 0, 5.0), ('mToonMinZConstOutlineSize', 'float', 0, 2.0),
    ('mGlowIntensity', 'float', 0, 0.0), ('mReceiveShadowIntensity', 'float', 0, -1.0),
    ('mReceiveShadows', 'bool', 0, True), ('mAlphaMode', 'int', 0x40, 3), ('mfReflectivity', 'float', 0, 0.0),
    ('mToonNumShades', 'int', 0x40, 3), ('mbToonRendering', 'bool', 0, False),
    ('mbVertexAnimation', 'bool', 0, False), ('mUVGenMode', 'int', 0x40, 0),
    ('mUVScreenSpaceScaling', 'float', 0, 0.5), ('mUVScreenSpaceZoom', 'bool', 0, True),
    ('mbHasOctree', 'bool', 0, False),
]

MESH_MEMBERS = [
    ('mName', 'String', 0, ''), ('mVersion', 'int', 0, 0), ('mbDeformable', 'bool', 0, False),
    ('mBoundingBox', 'BoundingBox', 0, [0] * 6), ('mTriangleSets', 'DCArray<D3DMesh::TriangleSet>', 0, []),
    ('mVertexAnimations', 'DCArray<D3DMesh::VertexAnimation>', 0, []),
    ('mBonePalettes', 'DCArray<DCArray<D3DMesh::PaletteEntry>>', 0, []),
    ('mSkinningData', 'DCArray<D3DMesh::SkinningEntry>', 0, []),
    ('mBoneData', 'DCArray<D3DMesh::BoneEntry>', 0, []), ('mbLightmaps', 'bool', 0, False),
    ('mbLowQualityRender', 'bool', 0, False), ('mbVertexAlphaSupport', 'bool', 0, False),
    ('mbMeshHasVertexAlpha', 'bool', 0, False), ('mTriangleStripState', 'int', 0, 1),
    ('mbMeshHasSmoothNormalsSupport', 'bool', 0, False), ('mAnimatedVertexCount', 'int', 0, 0),
    ('mFlags', 'Flags', 0, 0), ('mDiffuseTextureNames', 'DCArray<String>', 0, []),
    ('mDetailTextureNames', 'DCArray<String>', 0, []), ('mLightmapTextureNames', 'DCArray<String>', 0, []),
    ('mBumpmapTextureNames', 'DCArray<String>', 0, []), ('mEnvironmentTextureNames', 'DCArray<String>', 0, []),
    ('mbToonRendering', 'bool', 0, False), ('mbToonLighting', 'bool', 0, False),
    ('mToonOutlineSize', 'float', 0, 0.0), ('mToonMaxZConstOutlineSize', 'float', 0, 0.0),
    ('mToonMinZConstOutlineSize', 'float', 0, 0.0),
    ('mToolAnimatedVertexEntries', 'DCArray<D3DMesh::AnimatedVertexEntry>', 0, []),
    ('mToolAnimatedVertexGroupEntries', 'Map<Symbol, D3DMesh::AnimatedVertexGroupEntry>', 0, {}),
]


def write_set_tail(w, v):
    # One text written empty, a second when the pixel-shader flag is set; no octree is written.
    w.string('')
    if v.get('mbHasPixelShader_RemoveMe'):
        w.string('')
    assert not v.get('mbHasOctree'), 'the octree has no layout to write'


TRIANGLE_SET = ms.Class('D3DMesh::TriangleSet', [(n, t, f) for n, t, f, _ in SET_MEMBERS], after=write_set_tail)
VERTEX_BUFFER = ms.Class('Q5VertexBuffer', [
    ('mNumVerts', 'int'), ('mVertSize', 'int'), ('mType', 'int'), ('mFlags', 'Flags')])
INDEX_BUFFER = ms.Class('Q5IndexBuffer', [
    ('mbLocked', 'bool'), ('mFormat', 'int'), ('mNumIndicies', 'int'), ('mFlags', 'Flags')])

# Streams after the positions, by their bit in the mesh's mFlags, in file
# order (the second normals, 0x8, last), with their floats per vertex.
STREAMS = [('normals', 0x4, 3), ('uv0', 0x40, 2), ('uv1', 0x80, 2), ('tangents', 0x400, 3), ('alpha', 0x800, 1)]


def write_streams(w, v):
    d = v['@d']
    if 'indices' in d:
        idx = d['indices']
        w.value('Q5IndexBuffer', {'mbLocked': False, 'mFormat': 101, 'mNumIndicies': len(idx), 'mFlags': 0})
        w.raw(struct.pack('<%dH' % len(idx), *idx))

    def stream(rows, floats):
        w.value('Q5VertexBuffer', {'mNumVerts': len(rows), 'mVertSize': 4 * floats, 'mType': 0, 'mFlags': 0})
        for r in rows:
            r = r if isinstance(r, list) else [r]
            assert len(r) == floats
            w.raw(struct.pack('<%df' % floats, *r))
    stream(d.get('positions', []), 3)
    for key, _, floats in STREAMS:
        if key in d:
            stream(d[key], floats)


MESH = ms.Class('D3DMesh', [(n, t, f) for n, t, f, _ in MESH_MEMBERS], after=write_streams)


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)

    def fill(table, given):
        v = {n: default for n, _, _, default in table}
        v.update(given)
        for n, t, _, _ in table:
            if t == 'Symbol' and isinstance(v[n], str):
                v[n] = ms.Sym(v[n])
        return v

    w = ms.writer([PALETTE_ENTRY, BONE_ENTRY, SKINNING_ENTRY, VERTEX_ANIMATION, ANIMATED_VERTEX_ENTRY,
                   ANIMATED_VERTEX_SUB_GROUP, ANIMATED_VERTEX_GROUP, TRIANGLE_SET, VERTEX_BUFFER, INDEX_BUFFER, MESH],
                  debug_strings=d.get('debug_strings', True), symbol_texts=d.get('symbol_texts', True))
    v = fill(MESH_MEMBERS, d.get('members', {}))
    v['mTriangleSets'] = [fill(SET_MEMBERS, s) for s in d.get('sets', [])]
    bits = (0x1 if 'indices' in d else 0) | (0x2 if 'positions' in d else 0)
    for key, bit, _ in STREAMS:
        bits |= bit if key in d else 0
    v['mFlags'] = (v['mFlags'] & ~0xFFF) | bits
    v['@d'] = d
    w.write('D3DMesh', v)
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
