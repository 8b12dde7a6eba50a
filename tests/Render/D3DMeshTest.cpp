// Mesh files: members and records, the interleaved layouts of each GL version
// and skinning case, raw against packed streams, refused files, effect choice,
// bone palettes, and the content tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <map>
#include <memory>

#include "../../tools/MeshWriter.h"
#include "ConsoleCapture.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectsManager.h"
#include "Foundation/JobManager_Async.h"
#include "FileSystem/FileiPhone.h"
#include "GLQuad.h"
#include "IndependentWriter.h"
#include "Foundation/Matrix.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Foundation/Geometry.h"
#include "Platforms/GL/GLApi.h"
#include "Render/D3DMesh.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Render/VertexConvert.h"
#include "StreamFile.h"
#include "VertexData.h"
#include "TestTempDir.h"

namespace {

using MeshWriter::V3;

class MeshTest : public testing::Test {
protected:
    void SetUp() override {
        mView = GLQuad::MakeView(64, 64);
        ASSERT_TRUE(mView);
        SetGL2(true);
    }
    void TearDown() override { GetRenderServices().mMesh = D3DMesh::Services(); }
    static void SetGL2(bool gl2) {
        GetRenderServices().mMesh.mIsOpenGL2 = [gl2] { return gl2; };
    }
    std::unique_ptr<EAGLView> mView;
};

// A grid of w x h vertices in the z = 0 plane, bent a little, with two triangles a cell.
DCArray<unsigned short> Strips(std::initializer_list<unsigned short> entries) {
    DCArray<unsigned short> a;
    for (unsigned short e : entries) a.Push_Back(e);
    return a;
}

MeshWriter::Mesh Grid(int w, int h) {
    MeshWriter::Mesh m;
    m.members.mName = "grid";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / float(w - 1), fy = float(y) / float(h - 1);
            m.positions.push_back({fx * 2 - 1, fy * 2 - 1, 0.2f * std::sin(fx * 3.0f) * std::cos(fy * 2.0f)});
            const float nx = -0.3f * std::cos(fx * 3.0f), ny = 0.2f * std::sin(fy * 2.0f);
            const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
            m.normals.push_back({nx / len, ny / len, 1.0f / len});
            m.tangents.push_back({1.0f / std::sqrt(1.0f + nx * nx), 0.0f, -nx / std::sqrt(1.0f + nx * nx)});
            m.uv0.insert(m.uv0.end(), {fx * 3.0f, fy * 2.0f});
            m.uv1.insert(m.uv1.end(), {fx, 1.0f - fy});
        }
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const uint16_t a = uint16_t(y * w + x), b = uint16_t(a + 1), c = uint16_t(a + w), d = uint16_t(c + 1);
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    MeshWriter::AddSet(m, 0, int(m.indices.size() / 3));
    MeshWriter::SetBounds(m);
    return m;
}

// A grid among vertices no triangle uses (3 before it, 130 after: whole and
// partial runs of them, as the predictions convert vertices in runs), drawn by
// two triangle sets of odd lengths, with a triangle that repeats a corner and
// one whose UVs lie on a line. The normals and tangents make the decoder start
// from the predictions of the faceless vertices: the first of them follows a
// vertex whose direction is far from its own prediction.
MeshWriter::Mesh FacelessVerticesMesh() {
    const MeshWriter::Mesh g = Grid(9, 7);
    const int before = 3, after = 130, n = int(g.positions.size()), total = before + n + after;
    MeshWriter::Mesh m;
    m.members.mName = "faceless";
    for (int i = 0; i < total; ++i) {
        const size_t k = size_t(std::clamp(i - before, 0, n - 1));
        m.positions.push_back(g.positions[k]);
        m.normals.push_back(g.normals[k]);
        m.tangents.push_back(g.tangents[k]);
        m.uv0.insert(m.uv0.end(), {g.uv0[2 * k], g.uv0[2 * k + 1]});
        m.uv1.insert(m.uv1.end(), {g.uv1[2 * k], g.uv1[2 * k + 1]});
    }
    for (uint16_t i : g.indices) m.indices.push_back(uint16_t(i + before));
    const uint16_t a = before;
    m.indices.insert(m.indices.end(), {a, a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3), uint16_t(a + 4)});
    for (int k = 0; k < 3; ++k) m.uv0[2 * (before + 2 + k)] = m.uv0[2 * (before + 2 + k) + 1] = float(k);
    const int triangles = int(m.indices.size() / 3);
    MeshWriter::AddSet(m, 0, 37);
    MeshWriter::AddSet(m, 37, triangles - 37);
    auto steer = [&](std::vector<MeshWriter::V3>& v, const std::vector<float>& p) {
        for (int i = 0; i < total; ++i)
            if (i < before || i >= before + n) {
                const Vector3 d = SphericalToNormal(Vector2(p[2 * i], p[2 * i + 1]));
                v[size_t(i)] = {d.x, d.y, d.z};
            }
        for (int i : {0, before + n - 1, 127, 191}) v[size_t(i)] = {-0.6f, 0.0f, -0.8f};
    };
    steer(m.normals, MeshWriter::PredictNormals(m));
    steer(m.tangents, MeshWriter::PredictTangents(m));   // predicted from the normals above
    MeshWriter::SetBounds(m);
    return m;
}

std::vector<char> Bytes(MeshWriter::Mesh& m, const char* name = "test.d3dmesh") {
    StreamFile file(name);
    EXPECT_TRUE(file.Write([&](MetaStream& s) { MeshWriter::Write(s, m); }));
    return file.Bytes();
}

// Reads a mesh file; false when the reader refused it.
bool Load(const std::vector<char>& bytes, D3DMesh& mesh, const char* name = "test.d3dmesh") {
    StreamFile file(name);
    file.SetBytes(bytes);
    MetaStream in;
    if (!file.OpenRead(in)) return false;
    return PerformMetaSerialize(&in, &mesh);
}


}  // namespace

TEST(MeshRecords, DefaultsAndNamedValues) {
    const D3DMesh::TriangleSet set;
    EXPECT_EQ(set.mAlphaMode, 3);
    EXPECT_EQ(set.mToonNumShades, 3);
    EXPECT_EQ(set.mLightingGroup, Symbol("default"));
    EXPECT_EQ(set.mReceiveShadowIntensity, -1.0f);
    EXPECT_TRUE(set.mReceiveShadows);
    EXPECT_EQ(set.mfBumpHeight, 1.0f);
    EXPECT_TRUE(set.mbBumpEffectsSpecular);
    EXPECT_EQ(set.mToonOutlineSize, 3.0f);
    EXPECT_EQ(set.mToonMaxZConstOutlineSize, 5.0f);
    EXPECT_EQ(set.mToonMinZConstOutlineSize, 2.0f);
    EXPECT_EQ(set.mToonOutlineColor, Color::Red);
    EXPECT_EQ(set.mUVGenMode, 0);
    EXPECT_EQ(set.mUVScreenSpaceScaling, 0.5f);
    EXPECT_TRUE(set.mUVScreenSpaceZoom);
    EXPECT_EQ(set.mDiffuseTextureIndex, -1);
    EXPECT_EQ(set.mLightMapTextureIndex, -1);
    EXPECT_EQ(set.mBonePaletteIndex, -1);
    EXPECT_EQ(set.mBoneMatrixIndex, -1);
    const D3DMesh mesh;
    EXPECT_EQ(mesh.mTriangleStripState, 1);
    EXPECT_EQ(mesh.mUV0ScaleU, 1.0f);
    EXPECT_EQ(mesh.GetVertCount(), 0);

    MetaClassDescription* desc = MetaClassDescription_Typed<D3DMesh::TriangleSet>::GetMetaClassDescription();
    auto names = [&](const char* member) {
        std::map<int, std::string> out;
        for (const MetaEnumDescription* e = desc->GetMemberDescription(member)->mpEnumDescriptions; e; e = e->mpNext)
            out[e->mEnumIntValue] = e->mpEnumName;
        return out;
    };
    EXPECT_EQ(names("mToonNumShades")[0], "TriangleSet::kNumToonShades7");
    EXPECT_EQ(names("mToonNumShades")[6], "TriangleSet::kNumToonShadesUseTexture");
    EXPECT_EQ(names("mAlphaMode")[9], "RenderDevice::kBlendAlphaSubtract");
    EXPECT_EQ(names("mUVGenMode")[1], "TriangleSet::eUVGENPositionCameraSpace");
    EXPECT_EQ(desc->GetMemberDescription("mAlphaMode")->mFlags, uint32_t(MetaMemberFlag_EnumIntType));
}

// The member lists are the file format: names in the stored order.
TEST(MeshRecords, MemberOrderIsTheFileLayout) {
    auto order = [](MetaClassDescription* d) {
        std::vector<std::string> out;
        for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
            if (!(m->mFlags & MetaMemberFlag_NotSerialized)) out.push_back(m->mName.c_str());
        return out;
    };
    const std::vector<std::string> mesh = {
        "mName", "mVersion", "mbDeformable", "mBoundingBox", "mTriangleSets", "mVertexAnimations", "mBonePalettes",
        "mSkinningData", "mBoneData", "mbLightmaps", "mbLowQualityRender", "mbVertexAlphaSupport",
        "mbMeshHasVertexAlpha", "mTriangleStripState", "mbMeshHasSmoothNormalsSupport", "mAnimatedVertexCount",
        "mFlags", "mDiffuseTextureNames", "mDetailTextureNames", "mLightmapTextureNames", "mBumpmapTextureNames",
        "mEnvironmentTextureNames", "mbToonRendering", "mbToonLighting", "mToonOutlineSize",
        "mToonMaxZConstOutlineSize", "mToonMinZConstOutlineSize", "mToolAnimatedVertexEntries",
        "mToolAnimatedVertexGroupEntries"};
    EXPECT_EQ(order(MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription()), mesh);
    const std::vector<std::string> set = {
        "mVertexShaderName", "mPixelShaderName", "mBonePaletteIndex", "mBoneMatrixIndex", "mGeometryFormat",
        "mMinVertIndex", "mMaxVertIndex", "mStartIndex", "mNumPrimitives", "mLightingGroup", "mBoundingBox",
        "mBoundingSphere", "mDiffuseTextureIndex", "mLightMapTextureIndex", "mhDiffuseMap", "mhSpecularColorMap",
        "mhDetailMap", "mhLightMap", "mhBumpMap", "mhAmbientMap", "mhToonLightQuantized",
        "mbHasPixelShader_RemoveMe", "mTriStrips", "mNumTotalIndices", "mbDoubleSided", "mbBumpEffectsSpecular",
        "mfBumpHeight", "mbBumpAsNormalMap", "mhEnvMap", "mfEccentricity", "mSpecularColor", "mAmbientColor",
        "mbSelfIlluminated", "mToonMaterialColor", "mToonOutlineColor", "mToonOutlineSize", "mToonOffset",
        "mToonEnvLighting", "mToonNoNormalDeform", "mNeedSWSkinning", "mNeedComputeOutline", "mNeedRenderOutline",
        "mToonMaxZConstOutlineSize", "mToonMinZConstOutlineSize", "mGlowIntensity", "mReceiveShadowIntensity",
        "mReceiveShadows", "mAlphaMode", "mfReflectivity", "mToonNumShades", "mbToonRendering", "mbVertexAnimation",
        "mUVGenMode", "mUVScreenSpaceScaling", "mUVScreenSpaceZoom", "mbHasOctree"};
    EXPECT_EQ(order(MetaClassDescription_Typed<D3DMesh::TriangleSet>::GetMetaClassDescription()), set);
    EXPECT_EQ(order(MetaClassDescription_Typed<D3DMesh::BoneEntry>::GetMetaClassDescription()),
              (std::vector<std::string>{"mBoneName", "mTextureIndex"}));
    EXPECT_STREQ(MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription()->mpExt, "d3dmesh");
}

TEST(MeshRecords, CopiesShareHandlesAndOwnNoOctreeOrBuffers) {
    D3DMesh::TriangleSet a;
    a.mhDiffuseMap = Handle<Q5Texture>(String("wall.d3dtx"));
    a.mNumPrimitives = 7;
    D3DMesh::TriangleSet b(a);
    EXPECT_EQ(b.mhDiffuseMap, a.mhDiffuseMap) << "the same handle record";
    EXPECT_EQ(b.mNumPrimitives, 7);
    EXPECT_EQ(b.GetOctree(), nullptr);
    EXPECT_EQ(b.GetToonOutlineSize(), 1.5f) << "half the stored outline size";
    EXPECT_FALSE(b.GetSimpleLighting());
}

TEST(MeshColours, PackedColourAndDivision) {
    const Color8 c(Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.g, 127);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.a, 255);
    EXPECT_EQ(Color8(Color(0.999f, 0, 0, 0)).r, 254);
    EXPECT_EQ(Color(1, 1, 1, 1) / 4.0f, Color(0.25f, 0.25f, 0.25f, 0.25f));
}

// Stride, component offsets and types of each layout case on both GL versions.
TEST_F(MeshTest, LayoutTable) {
    struct Case {
        const char* what;
        bool gl2, toon, weights, indices, skinningRuns, tangents;
        int mainStride, sourceStride, mainUsage;
        std::vector<std::tuple<int, int, int, int, int>> components;   // stream, buffer (0 main, 1 source), offset, count, type
    };
    const int F = eVCT_Float, B = eVCT_Byte, S = eVCT_Short, U = eVCT_UByte;
    const Case cases[] = {
        {"plain ES 2.0", true, false, false, false, false, true, 32, 0, eVBUsage_Static,
         {{eVertexStream_Position, 0, 0, 3, F}, {eVertexStream_Normal, 0, 12, 3, B}, {eVertexStream_Color, 0, 16, 1, F},
          {eVertexStream_UV0, 0, 20, 2, S}, {eVertexStream_UV1, 0, 24, 2, S}, {eVertexStream_Tangent, 0, 28, 3, B}}},
        {"plain ES 1.1", false, false, false, false, false, true, 32, 0, eVBUsage_Static,
         {{eVertexStream_Color, 0, 16, 4, U}}},
        {"toon ES 1.1: short positions in plain memory", false, true, false, false, false, true, 20, 0,
         eVBUsage_Memory,
         {{eVertexStream_Position, 0, 0, 3, S}, {eVertexStream_Normal, 0, 6, 3, B}, {eVertexStream_Normal2, 0, 10, 3, B},
          {eVertexStream_UV0, 0, 14, 2, S}}},
        {"toon ES 2.0", true, true, false, false, false, true, 24, 0, eVBUsage_Static,
         {{eVertexStream_Position, 0, 0, 3, F}, {eVertexStream_Normal2, 0, 16, 3, B}, {eVertexStream_UV0, 0, 20, 2, S}}},
        {"GPU skinning", true, false, true, true, false, true, 36, 0, eVBUsage_Static,
         {{eVertexStream_Normal, 0, 12, 3, B}, {eVertexStream_Tangent, 0, 16, 3, B},
          {eVertexStream_BlendIndex, 0, 20, 1, F}, {eVertexStream_Color, 0, 24, 1, F}, {eVertexStream_UV0, 0, 28, 2, S},
          {eVertexStream_UV1, 0, 32, 2, S}}},
        {"CPU skinning with tangents", true, false, true, true, true, true, 8, 32, eVBUsage_Static,
         {{eVertexStream_Position, 1, 0, 3, F}, {eVertexStream_Normal, 1, 16, 3, B}, {eVertexStream_Tangent, 1, 20, 3, B},
          {eVertexStream_BlendWeight, 1, 24, 2, F}, {eVertexStream_Color, 0, 0, 1, F}, {eVertexStream_UV0, 0, 4, 2, S}}},
        {"CPU skinning, no tangents", true, false, true, false, true, false, 8, 24, eVBUsage_Static,
         {{eVertexStream_Normal, 1, 12, 3, B}, {eVertexStream_BlendWeight, 1, 16, 2, F}}},
        {"CPU skinning toon ES 2.0", true, true, true, false, true, false, 4, 32, eVBUsage_Static,
         {{eVertexStream_Normal, 1, 16, 3, B}, {eVertexStream_Normal2, 1, 20, 3, B},
          {eVertexStream_BlendWeight, 1, 24, 2, F}, {eVertexStream_UV0, 0, 0, 2, S}}},
        {"CPU skinning toon ES 1.1", false, true, true, false, true, false, 4, 24, eVBUsage_Static,
         {{eVertexStream_Normal2, 1, 12, 3, B}, {eVertexStream_BlendWeight, 1, 16, 2, F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGL2(c.gl2);
        MeshWriter::Mesh m = Grid(4, 3);
        m.members.mbToonRendering = c.toon;
        if (!c.tangents) m.tangents.clear();
        m.alpha.assign(m.positions.size(), 0.5f);
        if (c.toon) m.normals2 = m.normals;
        if (c.weights) m.weights.assign(m.positions.size() * 3, 1.0f / 3.0f);
        if (c.indices) m.blendIndices.assign(m.positions.size(), 4);
        if (c.skinningRuns) {
            m.members.mBoneData.Push_Back().mBoneName = Symbol("root");
            D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
            run.mNumVerts = unsigned(m.positions.size());
            run.mBoneCount = 1;
        }
        if (c.toon || c.skinningRuns) m.uv1.clear();
        D3DMesh mesh;
        ConsoleCapture log;
        ASSERT_TRUE(Load(Bytes(m), mesh));
        ASSERT_NE(mesh.mpVertexBuffer, nullptr);
        EXPECT_EQ(mesh.mpVertexBuffer->mVertSize, c.mainStride);
        EXPECT_EQ(mesh.mpVertexBuffer->GetUsage(), c.mainUsage);
        EXPECT_EQ(mesh.mpSkinningSourceBuffer ? mesh.mpSkinningSourceBuffer->mVertSize : 0, c.sourceStride);
        EXPECT_EQ(mesh.GetVertCount(), 12);
        for (const auto& [stream, buffer, offset, count, type] : c.components) {
            SCOPED_TRACE(stream);
            const Q5VertexBuffer* b = buffer ? mesh.mpSkinningSourceBuffer : mesh.mpVertexBuffer;
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(int(b->mComponents[stream].mOffset), offset);
            EXPECT_EQ(int(b->mComponents[stream].mCount), count);
            EXPECT_EQ(b->mComponents[stream].mType, type);
        }
    }
}

TEST_F(MeshTest, CPUSkinningWithoutExtrasHasAnEmptyMainBuffer) {
    MeshWriter::Mesh m = Grid(3, 3);
    m.uv0.clear();
    m.uv1.clear();
    m.tangents.clear();
    m.weights.assign(m.positions.size() * 3, 0.5f);
    m.members.mBoneData.Push_Back();
    m.members.mSkinningData.Push_Back().mNumVerts = 9;
    D3DMesh mesh;
    ASSERT_TRUE(Load(Bytes(m), mesh));
    EXPECT_EQ(mesh.mpVertexBuffer->mVertSize, 0);
    EXPECT_EQ(mesh.mpSkinningSourceBuffer->mVertSize, 24);
    EXPECT_EQ(mesh.mpSkinningSourceBuffer->GetUsage(), eVBUsage_Memory);
    EXPECT_TRUE(mesh.mbDeformable);
}

// Values of a raw mesh in the main buffer, and the members around them.
TEST_F(MeshTest, RawStreamsConvertIntoTheMainBuffer) {
    MeshWriter::Mesh m = Grid(3, 2);
    m.alpha = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    m.members.mDiffuseTextureNames.Push_Back("wall.d3dtx");
    m.members.mbLowQualityRender = true;
    m.positionBit = false;   // the position stream is read without its bit
    m.members.mTriangleSets[0].mAlphaMode = 1;
    m.members.mBoundingBox = BoundingBox();   // no box: the reader makes them from the triangles
    D3DMesh mesh;
    ASSERT_TRUE(Load(Bytes(m), mesh));
    EXPECT_EQ(mesh.mName, String("grid"));
    EXPECT_EQ(mesh.mDiffuseTextureNames.GetSize(), 1);
    EXPECT_FALSE(mesh.mbLowQualityRender) << "the device's setting replaces the file's";
    ASSERT_EQ(mesh.mTriangleSets.GetSize(), 1);
    EXPECT_EQ(mesh.mTriangleSets[0].mAlphaMode, 1);
    EXPECT_EQ(mesh.mTriangleSets[0].mNumPrimitives, 4);
    ASSERT_EQ(mesh.mIndices.size(), 12u);
    const std::vector<uint8_t> d = Data(mesh.mpVertexBuffer);
    const int stride = mesh.mpVertexBuffer->mVertSize;
    ASSERT_EQ(d.size(), size_t(6 * stride));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At<float>(d, stride, i, 0), m.positions[size_t(i)].x);
        EXPECT_EQ(At<float>(d, stride, i, 8), m.positions[size_t(i)].z);
        EXPECT_EQ(At<int8_t>(d, stride, i, 14), int8_t(std::trunc(m.normals[size_t(i)].z * 127.0f)));
        EXPECT_EQ(At<float>(d, stride, i, 16), m.alpha[size_t(i)]);
        // UV0 as shorts of u / (64 su): the scale stays 1 inside the range.
        EXPECT_EQ(At<int16_t>(d, stride, i, 20), int16_t(std::trunc(m.uv0[2 * size_t(i)] / 64.0f * 32767.0f)));
    }
    EXPECT_EQ(mesh.mUV0ScaleU, 1.0f);
    EXPECT_EQ(mesh.mBoundingBox.mMin.x, -1.0f);
    EXPECT_EQ(mesh.mBoundingBox.mMax.y, 1.0f);
    EXPECT_EQ(mesh.mTriangleSets[0].mBoundingBox.mMax.x, 1.0f);
    EXPECT_NEAR(mesh.mTriangleSets[0].mBoundingSphere.mRadius, std::sqrt(2.0f), 0.05f);
}

// The writer gives each triangle set its box and sphere, so the loader keeps
// them without its warning; a set without a sphere gets one from its box, with
// the warning.
TEST_F(MeshTest, TriangleSetSpheresFromTheWriterNeedNoWarning) {
    const struct { bool clearSpheres; bool warned; } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clearSpheres);
        MeshWriter::Mesh m = Grid(3, 2);
        MeshWriter::AddSet(m, 0, 1);   // one triangle: (-1,-1) (0,-1) (0,1)
        MeshWriter::SetBounds(m);
        EXPECT_EQ(m.members.mTriangleSets[1].mBoundingBox.mMax.x, 0.0f);
        EXPECT_EQ(m.members.mTriangleSets[1].mBoundingBox.mMax.y, 1.0f);
        if (c.clearSpheres)
            for (D3DMesh::TriangleSet& set : m.members.mTriangleSets) set.mBoundingSphere = Sphere();
        ConsoleCapture log;
        D3DMesh mesh;
        ASSERT_TRUE(Load(Bytes(m), mesh));
        EXPECT_EQ(log.Contains("WARNING!!! Creating Bounding sphere in Non-Tool build"), c.warned);
        ASSERT_EQ(mesh.mTriangleSets.GetSize(), 2);
        EXPECT_NEAR(mesh.mTriangleSets[0].mBoundingSphere.mRadius, std::sqrt(2.0f), 0.05f);
        const BoundingBox& box = mesh.mTriangleSets[1].mBoundingBox;
        const Vector3 half = box.Extents();
        EXPECT_NEAR(mesh.mTriangleSets[1].mBoundingSphere.mRadius, std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z),
                    1e-5f);
        EXPECT_GT(mesh.mTriangleSets[1].mBoundingSphere.mRadius, 1.0f);
    }
}

// Packed and raw forms of the same mesh give the same buffers within a quantisation step.
TEST_F(MeshTest, PackedAndRawGiveEqualBuffers) {
    enum Variant { ePlain, eSkinned, eUVsOutsideTheirRange, eFacelessVertices };
    const char* const names[] = {"plain", "CPU skinning (weights)", "UVs outside their range", "faceless vertices"};
    for (const Variant variant : {ePlain, eSkinned, eUVsOutsideTheirRange, eFacelessVertices}) {
        const bool skinned = variant == eSkinned;
        SCOPED_TRACE(names[variant]);
        MeshWriter::Mesh m = variant == eFacelessVertices ? FacelessVerticesMesh() : Grid(17, 13);
        if (variant == eUVsOutsideTheirRange) {
            // UV0 (kept for the tangents) past its range of 64, UV1 (not kept) past its 2.
            m.uv0[2 * 150] = 100.0f;
            m.uv1[2 * 200 + 1] = -5.0f;
            m.uv1[2 * 201] = 3.0f;
        }
        if (skinned) {
            for (size_t i = 0; i < m.positions.size(); ++i) {
                const float w = float(i % 7) / 7.0f;
                m.weights.insert(m.weights.end(), {w, 1.0f - w, 0.0f});
            }
            m.members.mBoneData.Push_Back();
            m.members.mBoneData.Push_Back();
            D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
            run.mNumVerts = unsigned(m.positions.size());
            run.mBoneCount = 2;
            run.mBoneIndex[1] = 1;
        }
        D3DMesh raw, packed;
        ASSERT_TRUE(Load(Bytes(m), raw));
        m.packed = m.packedIndices = true;
        ConsoleCapture log;
        ASSERT_TRUE(Load(Bytes(m), packed)) << (log.lines.empty() ? "" : log.lines.front());
        ASSERT_EQ(raw.mIndices, packed.mIndices);
        for (float D3DMesh::*scale : {&D3DMesh::mUV0ScaleU, &D3DMesh::mUV0ScaleV, &D3DMesh::mUV1ScaleU, &D3DMesh::mUV1ScaleV})
            EXPECT_NEAR(packed.*scale, raw.*scale, 1e-3f);
        if (variant == eUVsOutsideTheirRange) {
            EXPECT_NEAR(packed.mUV0ScaleU, 100.0f / 64.0f, 1e-3f);
            EXPECT_NEAR(packed.mUV1ScaleU, 1.5f, 1e-3f);
            EXPECT_NEAR(packed.mUV1ScaleV, 2.5f, 1e-3f);
        }
        for (auto buffer : {&D3DMesh::mpVertexBuffer, &D3DMesh::mpSkinningSourceBuffer}) {
            Q5VertexBuffer* a = raw.*buffer;
            Q5VertexBuffer* b = packed.*buffer;
            if (!a) continue;
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(a->mVertSize, b->mVertSize);
            const std::vector<uint8_t> da = Data(a), db = Data(b);
            ASSERT_EQ(da.size(), db.size());
            const int stride = a->mVertSize;
            for (int c = 0; c < eVertexStream_Count; ++c) {
                const Q5VertexBuffer::Component& comp = a->mComponents[c];
                if (comp.mType == eVCT_None) continue;
                for (int i = 0; i < a->mNumVerts; ++i)
                    for (unsigned k = 0; k < comp.mCount; ++k) {
                        SCOPED_TRACE(testing::Message() << "stream " << c << " vertex " << i << " value " << k);
                        if (comp.mType == eVCT_Float) {
                            EXPECT_NEAR(At<float>(da, stride, i, int(comp.mOffset + 4 * k)),
                                        At<float>(db, stride, i, int(comp.mOffset + 4 * k)), 1e-3);
                        } else if (comp.mType == eVCT_Byte) {
                            EXPECT_NEAR(At<int8_t>(da, stride, i, int(comp.mOffset + k)),
                                        At<int8_t>(db, stride, i, int(comp.mOffset + k)), 1);
                        } else if (comp.mType == eVCT_Short) {
                            EXPECT_NEAR(At<int16_t>(da, stride, i, int(comp.mOffset + 2 * k)),
                                        At<int16_t>(db, stride, i, int(comp.mOffset + 2 * k)), 2);
                        }
                    }
            }
        }
    }
}

// Every refused file: one message naming the file, nothing loaded, the failure reported.
TEST_F(MeshTest, MalformedMeshesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(MeshWriter::Mesh&)> damage;
    };
    const Case cases[] = {
        {"a stream with another vertex count", [](MeshWriter::Mesh& m) { m.normals.pop_back(); }},
        {"a set past the index buffer", [](MeshWriter::Mesh& m) { m.members.mTriangleSets[0].mNumPrimitives += 1; }},
        {"a negative start", [](MeshWriter::Mesh& m) { m.members.mTriangleSets[0].mStartIndex = -3; }},
        // Strip k runs from entry k to entry k + 1: 1 to 40000 would draw far past the 36 indices.
        {"strips that go back and then past the index buffer",
         [](MeshWriter::Mesh& m) { m.members.mTriangleSets[0].mTriStrips = Strips({5, 2, 1, 40000}); }},
        {"strips that go back", [](MeshWriter::Mesh& m) { m.members.mTriangleSets[0].mTriStrips = Strips({0, 20, 12, 30}); }},
        {"a strip closed past the index buffer",
         [](MeshWriter::Mesh& m) { m.members.mTriangleSets[0].mTriStrips = Strips({0, 20, 37}); }},
        {"an index past the vertices", [](MeshWriter::Mesh& m) { m.indices[4] = 200; }},
        // Above the signed 16-bit range, and in the last of eight indices taken together.
        {"an index above 32767 past the vertices", [](MeshWriter::Mesh& m) { m.indices[4] = 40000; }},
        {"index 65535 past the vertices", [](MeshWriter::Mesh& m) { m.indices[7] = 65535; }},
        {"a set without an index buffer", [](MeshWriter::Mesh& m) { m.hasIndexBuffer = false; }},
        {"a palette that is not there", [](MeshWriter::Mesh& m) { m.members.mTriangleSets[0].mBonePaletteIndex = 0; }},
        {"a palette slot that is not there",
         [](MeshWriter::Mesh& m) {
             m.members.mFlags.mFlags |= D3DMesh::eRigidBonePalette;
             m.members.mBonePalettes.Push_Back().Push_Back();
             m.members.mTriangleSets[0].mBonePaletteIndex = 0;
             m.members.mTriangleSets[0].mBoneMatrixIndex = 1;
         }},
        {"four bones a vertex", [](MeshWriter::Mesh& m) { m.members.mSkinningData.Push_Back().mBoneCount = 4; }},
        {"a skinning bone that is not there",
         [](MeshWriter::Mesh& m) {
             D3DMesh::SkinningEntry& e = m.members.mSkinningData.Push_Back();
             e.mBoneCount = 1;
             e.mBoneIndex[0] = 3;
         }},
        {"skinning runs past the vertices",
         [](MeshWriter::Mesh& m) {
             m.members.mBoneData.Push_Back();
             m.members.mSkinningData.Push_Back().mNumVerts = 1000;
         }},
        {"a vertex animation past the vertices",
         [](MeshWriter::Mesh& m) {
             D3DMesh::VertexAnimation& a = m.members.mVertexAnimations.Push_Back();
             a.mStartIndex = 10;
             a.mNumVertices = 10;
         }},
        {"more animated vertices than vertices", [](MeshWriter::Mesh& m) { m.members.mAnimatedVertexCount = 13; }},
        {"a packed blend-index stream",
         [](MeshWriter::Mesh& m) {
             m.blendIndices.assign(m.positions.size(), 1);
             m.packedBlendIndices = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshWriter::Mesh m = Grid(4, 3);
        c.damage(m);
        D3DMesh mesh;
        ConsoleCapture log;
        EXPECT_FALSE(Load(Bytes(m), mesh, "broken.d3dmesh"));
        EXPECT_TRUE(log.Contains("broken.d3dmesh")) << (log.lines.empty() ? "no message" : log.lines.front());
        // The reason, and the object model's line that the resource was not read.
        int lines = 0;
        for (const std::string& l : log.lines) lines += l.find("broken.d3dmesh") != std::string::npos;
        EXPECT_EQ(lines, 2) << log.lines.front();
        EXPECT_EQ(mesh.GetVertCount(), 0);
        EXPECT_EQ(mesh.mpVertexBuffer, nullptr);
        EXPECT_EQ(mesh.mpIndexBuffer, nullptr);
        EXPECT_EQ(mesh.mTriangleSets.GetSize(), 0);
    }
}

// Strips inside the index buffer load as they are, repeated entries (empty strips) too.
TEST_F(MeshTest, StripsInsideTheIndexBufferLoad) {
    for (const auto& strips : {Strips({0, 12, 36}), Strips({0, 0, 36}), Strips({36})}) {
        MeshWriter::Mesh m = Grid(4, 3);
        m.members.mTriangleSets[0].mTriStrips = strips;
        D3DMesh mesh;
        ConsoleCapture log;
        ASSERT_TRUE(Load(Bytes(m), mesh, "strips.d3dmesh")) << (log.lines.empty() ? "" : log.lines.front());
        ASSERT_EQ(mesh.mTriangleSets.GetSize(), 1);
        EXPECT_EQ(mesh.mTriangleSets[0].mTriStrips.GetSize(), strips.GetSize());
    }
}

// A set naming a texture entry the mesh does not have loads, with one line naming the mesh and the set.
TEST_F(MeshTest, TextureIndicesPastTheNamesAreReported) {
    struct Case {
        int diffuse, lightMap;
        const char* message;
    };
    const Case cases[] = {
        {77, -1, "odd.d3dmesh: triangle set 1 names diffuse texture 77 of 1"},
        {0, -2, "odd.d3dmesh: triangle set 1 names light map -2 of 0"},
        {-5, -1, "odd.d3dmesh: triangle set 1 names diffuse texture -5 of 1"},
        {-1, 0, "odd.d3dmesh: triangle set 1 names light map 0 of 0"},
        {0, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.diffuse << " " << c.lightMap);
        MeshWriter::Mesh m = Grid(4, 3);
        m.members.mDiffuseTextureNames.Push_Back(String("grid.d3dtx"));
        m.members.mTriangleSets[0].mNumPrimitives = 6;
        D3DMesh::TriangleSet& second = MeshWriter::AddSet(m, 6, 6);
        second.mDiffuseTextureIndex = c.diffuse;
        second.mLightMapTextureIndex = c.lightMap;
        D3DMesh mesh;
        ConsoleCapture log;
        ASSERT_TRUE(Load(Bytes(m), mesh, "odd.d3dmesh"));
        EXPECT_EQ(mesh.mTriangleSets.GetSize(), 2);
        int named = 0;
        for (const std::string& l : log.lines) named += l.find("odd.d3dmesh: triangle set") != std::string::npos;
        EXPECT_EQ(named, c.message ? 1 : 0);
        if (c.message) {
            EXPECT_TRUE(log.Contains(c.message));
        }
    }
}

// A file cut anywhere is refused, never read past its end (ASan watches).
TEST_F(MeshTest, TruncatedFilesAreRefused) {
    for (const bool packed : {false, true}) {
        MeshWriter::Mesh m = Grid(5, 4);
        m.packed = m.packedIndices = packed;
        const std::vector<char> whole = Bytes(m);
        for (size_t cut = 1; cut < whole.size(); cut += 1 + cut / 16) {
            SCOPED_TRACE(cut);
            D3DMesh mesh;
            ConsoleCapture log;
            EXPECT_FALSE(Load(std::vector<char>(whole.begin(), whole.end() - long(cut)), mesh));
            EXPECT_EQ(mesh.mpVertexBuffer, nullptr);
        }
    }
}

// Where the main buffer is written through GL's mapping, a map that fails for a
// later stream or an unmap that fails loses what was written: the load fails.
namespace GLFault {
int gMaps = 0, gFailMap = -1, gFailUnmap = -1;
void* (*gRealMap)(GLenum, GLenum) = nullptr;
GLboolean (*gRealUnmap)(GLenum) = nullptr;
void* Map(GLenum a, GLenum b) { return gMaps++ == gFailMap ? nullptr : gRealMap(a, b); }
GLboolean Unmap(GLenum a) {
    const GLboolean ok = gRealUnmap(a);
    return gMaps - 1 == gFailUnmap ? GL_FALSE : ok;
}
}  // namespace GLFault

TEST_F(MeshTest, AMainBufferGLCouldNotWriteFailsTheLoad) {
    if (!Q5VertexBuffer::LocksWriteInPlace()) GTEST_SKIP() << "GL cannot map buffers here";
    MeshWriter::Mesh m = Grid(6, 5);
    const std::vector<char> bytes = Bytes(m, "mapped.d3dmesh");
    GLFault::gRealMap = gGL.MapBufferOES;
    GLFault::gRealUnmap = gGL.UnmapBufferOES;
    // How many maps a good load makes.
    gGL.MapBufferOES = GLFault::Map;
    gGL.UnmapBufferOES = GLFault::Unmap;
    GLFault::gMaps = 0;
    {
        D3DMesh mesh;
        EXPECT_TRUE(Load(bytes, mesh, "mapped.d3dmesh"));
    }
    const int maps = GLFault::gMaps;
    EXPECT_GE(maps, 1);
    for (int k = 0; k < maps; ++k)
        for (const bool unmap : {false, true}) {
            SCOPED_TRACE(testing::Message() << (unmap ? "unmap " : "map ") << k);
            GLFault::gMaps = 0;
            (unmap ? GLFault::gFailUnmap : GLFault::gFailMap) = k;
            D3DMesh mesh;
            ConsoleCapture log;
            EXPECT_FALSE(Load(bytes, mesh, "mapped.d3dmesh"));
            EXPECT_TRUE(log.Contains("mapped.d3dmesh"));
            EXPECT_EQ(mesh.mpVertexBuffer, nullptr);
            GLFault::gFailMap = GLFault::gFailUnmap = -1;
        }
    gGL.MapBufferOES = GLFault::gRealMap;
    gGL.UnmapBufferOES = GLFault::gRealUnmap;
}

TEST_F(MeshTest, PositionsAreReadWithoutTheirFlagAndDroppedStreamsAreConsumed) {
    MeshWriter::Mesh m = Grid(3, 3);
    // GPU skinning keeps no weights: the weight stream is read and dropped, packed or raw.
    m.weights.assign(m.positions.size() * 3, 0.25f);
    m.blendIndices.assign(m.positions.size(), 8);
    m.stream100.assign(m.positions.size() * 4, 7);
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        m.packed = packed;
        D3DMesh mesh;
        ASSERT_TRUE(Load(Bytes(m), mesh));
        EXPECT_EQ(mesh.mpVertexBuffer->mComponents[eVertexStream_BlendWeight].mType, eVCT_None);
        const std::vector<uint8_t> d = Data(mesh.mpVertexBuffer);
        EXPECT_EQ(At<float>(d, mesh.mpVertexBuffer->mVertSize, 2, 20), 2.0f) << "blend index byte x 0.25";
    }
}

TEST_F(MeshTest, AnOctreeIsSkippedWithTheRestOfItsBlock) {
    MeshWriter::Mesh m = Grid(3, 3);
    MeshWriter::AddSet(m, 0, 2);
    m.members.mTriangleSets[0].mbHasPixelShader_RemoveMe = true;
    std::vector<char> bytes = Bytes(m);
    // Set 0 ends in its screen-space scaling 0.5, zoom '1', octree flag '0' and the two dropped strings.
    const char pattern[] = {0, 0, 0, 0x3f, '1', '0', 0, 0, 0, 0, 0, 0, 0, 0};
    auto it = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof pattern);
    ASSERT_NE(it, bytes.end());
    it[5] = '1';
    D3DMesh mesh;
    ConsoleCapture log;
    ASSERT_TRUE(Load(bytes, mesh));
    EXPECT_TRUE(log.Contains("octree"));
    EXPECT_EQ(mesh.mTriangleSets.GetSize(), 1) << "the set after the octree is not read";
    EXPECT_FALSE(mesh.mTriangleSets[0].mbHasOctree);
    EXPECT_EQ(mesh.GetVertCount(), 9);
}

// Effect types and features SetupShaders asks for, as shader names.
TEST_F(MeshTest, SetupShadersTable) {
    std::vector<std::pair<int, uint32_t>> asked;
    GetRenderServices().mMesh.mLoadEffect = [&](int type, uint32_t features, uint32_t) {
        asked.emplace_back(type, features);
        return Handle<Q5EffectBinary>();
    };
    Q5EffectsManager::FillTables();
    Q5Texture texture;
    const Handle<Q5Texture> loaded(&texture, "loaded.d3dtx", false);
    struct Case {
        const char* what;
        std::function<void(D3DMesh&, D3DMesh::TriangleSet&)> setup;
        const char* main;
        const char* preZ;
    };
    const Case cases[] = {
        {"default", [](D3DMesh&, D3DMesh::TriangleSet& s) { s.mAlphaMode = 0; }, "NormalMap3Lights", "ScenePreZ"},
        {"alpha test", [](D3DMesh&, D3DMesh::TriangleSet&) {}, "NormalMap3Lights_ATST", "ScenePreZAlphaTest_ATST"},
        {"alpha-blend alpha test", [](D3DMesh&, D3DMesh::TriangleSet& s) { s.mAlphaMode = 2; },
         "NormalMap3Lights_ATST", "ScenePreZAlphaTest_ATST"},
        {"inverse alpha test", [](D3DMesh&, D3DMesh::TriangleSet& s) { s.mAlphaMode = 4; },
         "NormalMap3Lights_ATST", "ScenePreZAlphaTest_ATST"},
        {"additive", [](D3DMesh&, D3DMesh::TriangleSet& s) { s.mAlphaMode = 5; }, "NormalMap3Lights", "ScenePreZ"},
        {"screen-space UVs", [](D3DMesh&, D3DMesh::TriangleSet& s) { s.mAlphaMode = 1; s.mUVGenMode = 1; },
         "FXScreenSpaceUV", "ScenePreZ"},
        {"toon", [](D3DMesh&, D3DMesh::TriangleSet& s) { s.mAlphaMode = 0; s.mbToonRendering = true; },
         "NPRendering", "ScenePreZ"},
        {"toon without outline", [](D3DMesh&, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; s.mbToonRendering = true; s.mToonOutlineSize = 0; },
         "NPRenderingNoSilhouette", "ScenePreZ"},
        {"toon ramp from a texture", [&](D3DMesh&, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; s.mhToonLightQuantized = loaded; s.mToonNumShades = 6; s.mToonOutlineSize = 0; },
         "NPRenderingEnv", "ScenePreZ"},
        {"reflectivity 0.01", [&](D3DMesh&, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; s.mhEnvMap = loaded; s.mfReflectivity = 0.01f; },
         "NormalMap3Lights", "ScenePreZ"},
        {"reflectivity 0.02", [&](D3DMesh&, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; s.mhEnvMap = loaded; s.mfReflectivity = 0.02f; },
         "NormalMap3Lights_ENV", "ScenePreZ_ENV"},
        {"a bump map that is not there", [&](D3DMesh&, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; s.mhBumpMap = Handle<Q5Texture>(String("missing.d3dtx")); },
         "NormalMap3Lights", "ScenePreZ"},
        {"light and bump maps", [&](D3DMesh&, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; s.mhLightMap = loaded; s.mhBumpMap = loaded; },
         "NormalMap3Lights_BMP_LGT", "ScenePreZ_BMP_LGT"},
        {"GPU skinning", [](D3DMesh& m, D3DMesh::TriangleSet& s) { s.mAlphaMode = 0; m.mbDeformable = true; },
         "NormalMap3Lights_SKN", "ScenePreZ_SKN"},
        {"rigid palette: no GPU skinning", [](D3DMesh& m, D3DMesh::TriangleSet& s) {
             s.mAlphaMode = 0; m.mbDeformable = true; m.mFlags.Set(D3DMesh::eRigidBonePalette); },
         "NormalMap3Lights", "ScenePreZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DMesh mesh;
        D3DMesh::TriangleSet set;
        c.setup(mesh, set);
        asked.clear();
        mesh.SetupShaders(set);
        ASSERT_EQ(asked.size(), 2u);
        auto name = [](const std::pair<int, uint32_t>& a) {
            return std::string(Q5EffectsManager::GetShaderName(Q5EffectsManager::kEffectName[a.first], a.second, 0).c_str());
        };
        EXPECT_EQ(name(asked[0]), c.main);
        EXPECT_EQ(name(asked[1]), c.preZ);
        EXPECT_EQ(set.GetEffectFeatures(), asked[0].second);
    }
}

TEST_F(MeshTest, GetEffectServesOnlyTheFourPassesSetUp) {
    Q5EffectBinary binary;
    const Handle<Q5EffectBinary> effect(&binary, "effect.q5fxb", false);
    GetRenderServices().mMesh.mLoadEffect = [&](int, uint32_t, uint32_t) { return effect; };
    auto* const marker = reinterpret_cast<Q5Effect*>(&binary);
    GetRenderServices().mMesh.mGetEffect = [&](const Handle<Q5EffectBinary>&) -> Q5Effect* { return marker; };
    D3DMesh mesh;
    D3DMesh::TriangleSet set;
    mesh.SetupShaders(set);
    for (int pass = 0; pass < 17; ++pass) {
        const bool served = pass == 0 || pass == 1 || pass == 4 || pass == 5;
        EXPECT_EQ(set.GetEffect(RenderPass(pass), 0), served ? marker : nullptr) << pass;
    }
    EXPECT_EQ(set.GetEffect(RenderPass(1), 4), nullptr) << "a variant the effect system does not give";
}

// Each skeleton gets its own resolution; unknown bones never name a joint.
TEST(MeshBones, PalettesResolvePerSkeleton) {
    D3DMesh mesh;
    mesh.mFlags.Set(D3DMesh::eRigidBonePalette);
    DCArray<D3DMesh::PaletteEntry>& palette = mesh.mBonePalettes.Push_Back();
    palette.Push_Back().mBoneName = Symbol("hip");
    palette.Push_Back().mBoneName = Symbol("head");
    mesh.mBoneData.Push_Back().mBoneName = Symbol("tail");
    D3DMesh::TriangleSet& set = mesh.mTriangleSets.Push_Back();
    set.mBonePaletteIndex = 0;
    set.mBoneMatrixIndex = 1;
    mesh.mTriangleSets.Push_Back();   // no palette

    const HandleBase first(String("a.skl"), MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription());
    const HandleBase second(String("b.skl"), MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription());
    const std::map<std::string, int> jointsA = {{"hip", 0}, {"head", 4}, {"tail", 9}};
    const std::map<std::string, int> jointsB = {{"head", 1}, {"hip", 2}};
    auto finder = [](const std::map<std::string, int>& joints) {
        return [&joints](const Symbol& s) {
            for (const auto& [name, j] : joints)
                if (Symbol(name.c_str()) == s) return j;
            return -1;
        };
    };
    const D3DMesh::BonePaletteBinding& a = mesh.ResolveBonePalette(first, 5, finder(jointsA));
    EXPECT_EQ(a.mTriangleSetBoneMatrix, (std::vector<int>{4, -1}));
    EXPECT_EQ(a.BoneJoint(0), -1) << "joint 9 is past the skeleton's 5";
    const D3DMesh::BonePaletteBinding& b = mesh.ResolveBonePalette(second, 3, finder(jointsB));
    EXPECT_EQ(b.mTriangleSetBoneMatrix, (std::vector<int>{1, -1}));
    EXPECT_EQ(b.mPalettes[0], (std::vector<int>{2, 1}));
    EXPECT_EQ(b.BoneJoint(0), -1) << "an unknown bone";
    EXPECT_EQ(mesh.mTriangleSets[0].mBoneMatrixIndex, 1) << "the palette slot stays for the next skeleton";
    EXPECT_EQ(mesh.ResolveBonePalette(first, 5, finder(jointsA)).mTriangleSetBoneMatrix[0], 4);
}

TEST_F(MeshTest, QuantisedRangeFromTheBonesExtents) {
    // Bone 0 moves the vertices of x in [0, 2], bone 1 those of x in [-1, 0).
    MeshWriter::Mesh m;
    m.positions = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {-1, 0, 0}, {-1, 1, 0}};
    m.normals.assign(5, V3{0, 0, 1});
    m.weights.assign(15, 1.0f);
    m.indices = {0, 1, 2, 0, 3, 4};
    MeshWriter::AddSet(m, 0, 2);
    MeshWriter::SetBounds(m);
    m.members.mBoneData.Push_Back();
    m.members.mBoneData.Push_Back();
    D3DMesh::SkinningEntry& a = m.members.mSkinningData.Push_Back();
    a.mNumVerts = 3;
    a.mBoneCount = 1;
    D3DMesh::SkinningEntry& b = m.members.mSkinningData.Push_Back();
    b.mNumVerts = 2;
    b.mBoneCount = 1;
    b.mBoneIndex[0] = 1;
    D3DMesh mesh;
    ASSERT_TRUE(Load(Bytes(m), mesh));
    EXPECT_EQ(mesh.GetBoneExtents()[0].mMax, Vector3(2, 1, 0));
    // Bone 0 turned a quarter about z and moved up 10: its box now reaches y = 12.
    Matrix4 bones[2];
    const float turn[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) bones[0].m[r][c] = turn[r][c];
    bones[1].Identity();
    const bool visible[2] = {true, true};
    Vector3 offset;
    float scale = 0;
    mesh.ComputeQuantizedRange(bones, visible, 2, 0.0f, offset, scale);
    EXPECT_FLOAT_EQ(scale, 61440.0f / 13.0f) << "from -1 (bone 1) to 12 (bone 0 turned)";
    EXPECT_FLOAT_EQ(offset.x, 5.5f);
    // Every bone hidden: the vertices stay at rest, and the range is theirs.
    const bool hidden[2] = {false, false};
    mesh.ComputeQuantizedRange(bones, hidden, 2, 0.5f, offset, scale);
    EXPECT_FLOAT_EQ(scale, 61440.0f / 4.0f) << "-1 to 2, padded by 0.5";
    EXPECT_TRUE(std::isfinite(offset.x));
    // No bone has vertices: a finite scale from the mesh's coordinate range.
    D3DMesh empty;
    empty.ComputeQuantizedRange(nullptr, nullptr, 0, 0.0f, offset, scale);
    EXPECT_FLOAT_EQ(scale, 61440.0f);
}

TEST_F(MeshTest, VertexAlphaEditsAndAverage) {
    MeshWriter::Mesh m = Grid(3, 3);
    D3DMesh mesh;
    ASSERT_TRUE(Load(Bytes(m), mesh));
    EXPECT_FLOAT_EQ(mesh.GetAverageAlphaStreamValue(), 1.0f) << "the stream is made, all 1.0";
    EXPECT_TRUE(mesh.mbVertexAlphaSupport);
    // The grid's spacing is 1: a radius of 1 about vertex 0 reaches it alone.
    mesh.AdjustAlphaStream(Vector3(-1, -1, 0), 1.0f, -0.5f);
    EXPECT_FLOAT_EQ(mesh.mAlphaValues[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh.mAlphaValues[3], 1.0f) << "exactly at the radius: unchanged";
    EXPECT_NEAR(mesh.GetAverageAlphaStreamValue(), 8.5f / 9.0f, 1e-6);
    HandleObjectInfo info("grid.d3dmesh", MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription());
    D3DMesh::MetaOperation_AddToCache(&mesh, nullptr, nullptr, &info);
    EXPECT_GT(info.mVramUsageKB, 0);
    EXPECT_GT(info.mHeapUsageKB, 0);
}

TEST_F(MeshTest, TheContentToolWritesWhatTheReaderReads) {
    const std::filesystem::path root = QVTestTempDir("qvmesh");
    std::filesystem::create_directories(root);
    const std::string dir = root.string();
    const std::string desc = dir + "/quad.txt", out = dir + "/quad.d3dmesh";
    std::ofstream(desc) << "# a quad\nname quad\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                           "n 0 0 1\nn 0 0 1\nn 0 0 1\nn 0 0 1\nuv 0 0\nuv 1 0\nuv 1 1\nuv 0 1\n"
                           "f 0 1 2\nf 0 2 3\nset 0 2 alpha 0 group stage\n";
    for (const char* extra : {"", " --packed"}) {
        SCOPED_TRACE(extra);
        ASSERT_EQ(std::system((std::string(QV_BINARY_DIR "/qvmesh ") + desc + " " + out + extra).c_str()), 0);
        std::ifstream in(out, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        D3DMesh mesh;
        ASSERT_TRUE(Load(bytes, mesh, "quad.d3dmesh"));
        EXPECT_EQ(mesh.mName, String("quad"));
        EXPECT_EQ(mesh.GetVertCount(), 4);
        ASSERT_EQ(mesh.mTriangleSets.GetSize(), 1);
        EXPECT_EQ(mesh.mTriangleSets[0].mNumPrimitives, 2);
        EXPECT_EQ(mesh.mTriangleSets[0].mLightingGroup, Symbol("stage"));
        EXPECT_EQ(mesh.mIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_NEAR(mesh.mPositions[2].x, 1.0f, 1e-4);
    }
}

// The loaded buffers draw as they are: the mesh's silhouette, unlit, in a capture.
TEST_F(MeshTest, AnUnlitDrawShowsTheSilhouette) {
    MeshWriter::Mesh m;
    m.positions = {{-0.8f, -0.8f, 0.0f}, {0.8f, -0.8f, 0.0f}, {0.0f, 0.8f, 0.0f}, {0.0f, -0.2f, 0.0f}};
    m.normals.assign(4, V3{0.0f, 0.0f, 1.0f});
    m.indices = {0, 1, 3, 1, 2, 3, 2, 0, 3};
    MeshWriter::AddSet(m, 0, 3);
    MeshWriter::SetBounds(m);
    m.packed = m.packedIndices = true;
    D3DMesh mesh;
    ASSERT_TRUE(Load(Bytes(m), mesh));
    ASSERT_NE(mesh.mpVertexBuffer->GetGLBuffer(), 0u);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.mpVertexBuffer->GetGLBuffer());
    // Colour from the normal's bytes: (0, 0, 127) and the next byte.
    const unsigned program = GLQuad::BeginColoured(mesh.mpVertexBuffer->mVertSize, 12);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.mpIndexBuffer->GetGLBuffer());
    glDrawElements(GL_TRIANGLES, mesh.mpIndexBuffer->mNumIndicies, GL_UNSIGNED_SHORT, nullptr);
    GLQuad::EndColoured(program);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    auto blue = [&](int x, int y) { return int(rgba[(size_t(y) * 64 + size_t(x)) * 4 + 2]); };   // y from the bottom
    EXPECT_GT(blue(32, 24), 100) << "inside the triangle";
    EXPECT_GT(blue(32, 52), 100) << "near its apex";
    EXPECT_EQ(blue(4, 60), 0) << "outside, top left";
    EXPECT_EQ(blue(60, 60), 0) << "outside, top right";
    EXPECT_EQ(blue(32, 2), 0) << "below its base";
}


// Writing sets the version and the stream bits from the stream objects the mesh has.
TEST_F(MeshTest, WritingRecomputesVersionAndStreamBits) {
    D3DMesh out;
    out.mName = "written";
    out.mFlags.mFlags = 0x20FFF;   // stream bits that no stream object backs, and the rigid-palette bit
    auto* positions = new Q5VertexBuffer();
    positions->CreateStream(3, 12, 0, eVBUsage_Memory);
    ASSERT_TRUE(positions->Lock());
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(positions->GetData(), p, sizeof p);
    positions->Unlock();
    out.mpStreams[D3DMesh::eStreamPositions] = positions;
    StreamFile file;
    ASSERT_TRUE(file.Write([&](MetaStream& s) { EXPECT_TRUE(PerformMetaSerialize(&s, &out)); }));
    EXPECT_EQ(out.mVersion, 1);
    EXPECT_EQ(out.mFlags.mFlags, 0x20002u);
    D3DMesh in;
    ASSERT_TRUE(Load(file.Bytes(), in));
    EXPECT_EQ(in.mName, String("written"));
    EXPECT_EQ(in.GetVertCount(), 3);
    EXPECT_EQ(in.mPositions[1].x, 1.0f);
}

TEST_F(MeshTest, FixedFunctionAlphaIsAColour) {
    SetGL2(false);
    MeshWriter::Mesh m = Grid(2, 2);
    m.uv0.clear();
    m.uv1.clear();
    m.tangents.clear();
    m.alpha = {0.0f, 0.5f, 1.0f, 2.0f};
    D3DMesh mesh;
    ASSERT_TRUE(Load(Bytes(m), mesh));
    const Q5VertexBuffer::Component& c = mesh.mpVertexBuffer->mComponents[eVertexStream_Color];
    ASSERT_EQ(c.mType, eVCT_UByte);
    const std::vector<uint8_t> d = Data(mesh.mpVertexBuffer);
    const int stride = mesh.mpVertexBuffer->mVertSize;
    const uint8_t expected[4] = {0, 127, 255, 255};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At<uint8_t>(d, stride, i, int(c.mOffset)), 255);
        EXPECT_EQ(At<uint8_t>(d, stride, i, int(c.mOffset) + 2), 255);
        EXPECT_EQ(At<uint8_t>(d, stride, i, int(c.mOffset) + 3), expected[i]);
    }
}

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) { Add(&v, sizeof v); }
};

// The component bytes of a buffer, vertex by vertex (padding between components is not the reader's to fill).
void AddComponents(Digest& d, Q5VertexBuffer* b) {
    if (!b) return d.Value(-1);
    d.Value(b->mVertSize);
    const std::vector<uint8_t> data = Data(b);
    for (int c = 0; c < eVertexStream_Count; ++c) {
        const Q5VertexBuffer::Component& comp = b->mComponents[c];
        if (comp.mType == eVCT_None) continue;
        const size_t size = comp.mCount * (comp.mType == eVCT_Float ? 4u : comp.mType == eVCT_Short ? 2u : 1u);
        d.Value(c);
        for (int i = 0; i < b->mNumVerts; ++i) d.Add(data.data() + size_t(i) * size_t(b->mVertSize) + comp.mOffset, size);
    }
}

// Every component of b within one unit of a's: a step of a byte or short, 1e-6 for floats
// (the fixed-point units of the normals and the floats they come from).
void ExpectWithinOneUnit(Q5VertexBuffer* a, Q5VertexBuffer* b) {
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    ASSERT_EQ(a->mVertSize, b->mVertSize);
    const std::vector<uint8_t> da = Data(a), db = Data(b);
    int differing = 0;
    for (int c = 0; c < eVertexStream_Count; ++c) {
        const Q5VertexBuffer::Component& comp = a->mComponents[c];
        ASSERT_EQ(comp.mType, b->mComponents[c].mType);
        ASSERT_EQ(comp.mOffset, b->mComponents[c].mOffset);
        for (int i = 0; i < a->mNumVerts; ++i)
            for (uint32_t k = 0; k < comp.mCount; ++k) {
                const size_t at = size_t(i) * size_t(a->mVertSize) + comp.mOffset;
                double va = 0, vb = 0, unit = 1;
                switch (comp.mType) {
                case eVCT_Float: {
                    float fa, fb;
                    std::memcpy(&fa, &da[at + 4 * k], 4);
                    std::memcpy(&fb, &db[at + 4 * k], 4);
                    va = fa, vb = fb, unit = 1e-6;
                    break;
                }
                case eVCT_Short: {
                    int16_t sa, sb;
                    std::memcpy(&sa, &da[at + 2 * k], 2);
                    std::memcpy(&sb, &db[at + 2 * k], 2);
                    va = sa, vb = sb;
                    break;
                }
                case eVCT_Byte: va = int8_t(da[at + k]), vb = int8_t(db[at + k]); break;
                case eVCT_UByte: va = da[at + k], vb = db[at + k]; break;
                default: continue;
                }
                differing += va != vb;
                ASSERT_LE(std::fabs(va - vb), unit) << "stream " << c << ", vertex " << i << ", value " << k;
            }
    }
    // Most values come out the same.
    EXPECT_LT(differing, a->mNumVerts / 10);
}

}  // namespace

namespace {

// The 80 x 75 grid with the streams and members a layout case asks for.
template <class Case>
MeshWriter::Mesh LayoutCaseMesh(const Case& c) {
    MeshWriter::Mesh m = Grid(80, 75);
    const size_t n = m.positions.size();
    m.members.mbToonRendering = c.toon;
    m.members.mAnimatedVertexCount = c.animated;
    if (!c.tangents) m.tangents.clear();
    if (!c.uv1) m.uv1.clear();
    if (c.toon) m.normals2 = m.normals;
    for (size_t i = 0; c.alpha && i < n; ++i) m.alpha.push_back(float(int(i % 11) - 3) / 6.0f);
    for (size_t i = 0; c.weights && i < n; ++i)
        m.weights.insert(m.weights.end(), {float(i % 9) / 8.0f, float(i % 5) / 9.0f, 0.1f});
    for (size_t i = 0; c.blendIndices && i < n; ++i) m.blendIndices.push_back(uint8_t(i * 7));
    if (c.cpuSkinning) {
        m.members.mBoneData.Push_Back();
        m.members.mBoneData.Push_Back();
        D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
        run.mNumVerts = unsigned(n);
        run.mBoneCount = 2;
        run.mBoneIndex[1] = 1;
    }
    return m;
}

}  // namespace

// Loads with a job queue of GetParam() workers (0: none), every packed mesh decoded in shares
// however small.
class MeshSharesTest : public MeshTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MeshTest::SetUp();
        if (GetParam() > 0) {
            mJobs.reset(new JobManager_Async(GetParam()));
            D3DMesh::SetJobManager(mJobs.get(), 0);
        }
    }
    void TearDown() override {
        D3DMesh::SetJobManager(nullptr);
        mJobs.reset();
        MeshTest::TearDown();
    }
    std::unique_ptr<JobManager_Async> mJobs;
};
INSTANTIATE_TEST_SUITE_P(Workers, MeshSharesTest, testing::Values(0, 1, 2, 8));

namespace {

// What a load makes, part by part: each part is pinned by a digest of its own,
// so a failure names the buffer that changed.
enum MeshPart {
    kVertexBuffer, kSkinningSourceBuffer, kIndexBuffer, kIndexList, kPositions, kAnimatedPositions, kAnimatedNormals,
    kScalesAndRange, kNumMeshParts
};
const char* const kMeshPartNames[kNumMeshParts] = {
    "the vertex buffer", "the skinning source buffer", "the index buffer", "the index list", "the positions",
    "the initial animated positions", "the initial animated normals", "the UV scales and the position range"};
using MeshDigests = std::array<uint64_t, kNumMeshParts>;

MeshDigests PartDigests(D3DMesh& mesh) {
    Digest d[kNumMeshParts];
    AddComponents(d[kVertexBuffer], mesh.mpVertexBuffer);
    AddComponents(d[kSkinningSourceBuffer], mesh.mpSkinningSourceBuffer);
    Q5IndexBuffer* indices = mesh.mpIndexBuffer;
    if (indices && indices->Lock()) {
        d[kIndexBuffer].Value(indices->GetIndexSize());
        d[kIndexBuffer].Add(indices->GetData(), size_t(indices->mNumIndicies) * size_t(indices->GetIndexSize()));
        indices->Unlock();
    } else {
        ADD_FAILURE() << "the index buffer does not lock";
    }
    d[kIndexList].Add(mesh.mIndices.data(), mesh.mIndices.size() * 4);
    d[kPositions].Add(mesh.mPositions.data(), mesh.mPositions.size() * sizeof(Vector3));
    d[kAnimatedPositions].Add(mesh.mInitialAnimatedPositions.data(),
                              mesh.mInitialAnimatedPositions.size() * sizeof(Vector3));
    d[kAnimatedNormals].Add(mesh.mInitialAnimatedNormals.data(), mesh.mInitialAnimatedNormals.size() * sizeof(Vector3));
    for (float v : {mesh.mUV0ScaleU, mesh.mUV0ScaleV, mesh.mUV1ScaleU, mesh.mUV1ScaleV, mesh.mPositionRangeLo,
                    mesh.mPositionRangeHi})
        d[kScalesAndRange].Value(v);
    MeshDigests out;
    for (int k = 0; k < kNumMeshParts; ++k) out[size_t(k)] = d[k].h;
    return out;
}

}  // namespace

// The buffers a load makes, byte for byte, for each layout case, raw (with values outside every
// conversion's range) and packed, on a mesh whose streams and indices cross many 64 KB chunks of
// the memory file. The digests were taken from the reader as it was; a different digest means
// the buffers the GL draws changed. With job workers the packed streams decode side by side, to
// the same bytes.
TEST_P(MeshSharesTest, BuffersAreByteForByteAsBefore) {
    struct Case {
        const char* what;
        bool gl2 = false, toon = false, packed = false, tangents = false, alpha = false, uv1 = false, weights = false,
             blendIndices = false, cpuSkinning = false, packedTangents = false;
        int animated = 0;
        MeshDigests digests{};
    };
    const Case cases[] = {
        {.what = "plain ES 2.0",
         .gl2 = true, .tangents = true, .alpha = true, .uv1 = true,
         .digests = {0xadca8071264546fbull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x9d4f7ad056762effull}},
        {.what = "plain ES 2.0 packed",
         .gl2 = true, .packed = true, .tangents = true, .uv1 = true,
         .digests = {0x6e85b61816c4c9eull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0xbd9adf0885ecb5b7ull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x4106e3534e0b4433ull}},
        {.what = "plain ES 1.1, alpha as a colour",
         .tangents = true, .alpha = true, .uv1 = true,
         .digests = {0xf37caac4e7219e88ull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x9d4f7ad056762effull}},
        {.what = "toon ES 1.1, short positions",
         .toon = true,
         .digests = {0x389ee830c1d40dceull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x76942eef8498c24eull}},
        {.what = "toon ES 1.1 packed",
         .toon = true, .packed = true,
         .digests = {0x551f53e5e17f3251ull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0xbd9adf0885ecb5b7ull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0xb9b7626244447f25ull}},
        {.what = "toon ES 2.0",
         .gl2 = true, .toon = true,
         .digests = {0x8c761dbb51ec928full, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x740739ef826d9cbfull}},
        {.what = "GPU skinning",
         .gl2 = true, .tangents = true, .alpha = true, .uv1 = true, .weights = true, .blendIndices = true,
         .digests = {0x1b273e2ba6de83a2ull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x9d4f7ad056762effull}},
        {.what = "CPU skinning with tangents",
         .gl2 = true, .tangents = true, .uv1 = true, .weights = true, .cpuSkinning = true,
         .digests = {0x134fc2830ab42120ull, 0xffb60abe54b3c67bull, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x9d4f7ad056762effull}},
        {.what = "CPU skinning with tangents packed",
         .gl2 = true, .packed = true, .tangents = true, .uv1 = true, .weights = true, .cpuSkinning = true,
         .digests = {0x2edb853f5d91d587ull, 0x2284b76a32a1b0abull, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0xbd9adf0885ecb5b7ull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x4106e3534e0b4433ull}},
        {.what = "CPU skinning, no tangents",
         .gl2 = true, .alpha = true, .weights = true, .cpuSkinning = true,
         .digests = {0xd43af984f940239dull, 0x5f494eeb278db5e3ull, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x740739ef826d9cbfull}},
        {.what = "CPU skinning toon ES 2.0",
         .gl2 = true, .toon = true, .weights = true, .cpuSkinning = true,
         .digests = {0xe44cdd89bf8b383full, 0xe93e52cabdd1410eull, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x740739ef826d9cbfull}},
        {.what = "animated vertices",
         .gl2 = true, .tangents = true, .animated = 777,
         .digests = {0xe0265e2f51e734eeull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x5039e548d46126eeull, 0xd4cfd55ccd82849ull, 0xf3b3b87797a8b634ull, 0x740739ef826d9cbfull}},
        {.what = "packed tangents over raw normals and UVs",
         .gl2 = true, .tangents = true, .uv1 = true, .packedTangents = true,
         .digests = {0x9691ab349ccb57b9ull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0x6e428efd8c47f765ull, 0x14650fb0739d0383ull, 0x14650fb0739d0383ull, 0x4106e3534e0b4433ull}},
        {.what = "animated vertices packed",
         .gl2 = true, .packed = true, .tangents = true, .animated = 777,
         .digests = {0x2cd220b3f8a6ee10ull, 0x445918642857068full, 0xe66a409be44c019ull, 0x4eec9ac1a93136e3ull,
                     0xbd9adf0885ecb5b7ull, 0x2e5591685f1a39c4ull, 0x5ae4386be6a5c0a1ull, 0x4106e3534e0b4433ull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGL2(c.gl2);
        MeshWriter::Mesh m = LayoutCaseMesh(c);
        m.packedTangents = c.packedTangents;
        if (c.packed) {
            m.packed = m.packedIndices = true;
        } else if (!c.packedTangents) {
            // Values each conversion clamps, or scales for.
            const float nan = std::nanf("");
            m.normals[5] = {1.5f, -2.0f, 0.999f};
            m.normals[6] = {nan, -0.0f, 1.0f};
            if (c.toon) m.normals2[7] = {-1.0f, 1.0001f, nan};
            if (c.tangents) m.tangents[8] = {nan, 3.0f, -3.0f};
            m.uv0[2 * 9] = 100.0f;
            m.uv0[2 * 10 + 1] = -70.0f;
            m.uv0[2 * 11] = nan;
            if (c.uv1) m.uv1[2 * 12 + 1] = -3.0f;
            if (c.alpha) m.alpha[13] = nan;
            m.positions[14].z = 3.0f;
        }
        // Packed angles go through vectorised trigonometry: with the library's
        // functions instead the buffers are as pinned, and the vectorised ones
        // stay within one unit of them.
        const std::vector<char> bytes = Bytes(m);
        const bool angles = c.packed || c.packedTangents;
        SetSphericalBatchLibrary(angles);
        D3DMesh mesh;
        {
            ConsoleCapture log;
            const bool loaded = Load(bytes, mesh);
            SetSphericalBatchLibrary(false);
            ASSERT_TRUE(loaded) << (log.lines.empty() ? "" : log.lines.front());
        }
        ASSERT_NE(mesh.mpIndexBuffer, nullptr);
        const MeshDigests got = PartDigests(mesh);
        for (int k = 0; k < kNumMeshParts; ++k)
            EXPECT_EQ(got[size_t(k)], c.digests[size_t(k)])
                << kMeshPartNames[k] << " changed; now 0x" << std::hex << got[size_t(k)] << "ull";
        {
            // The conversions kept to SSE2 give the same bytes as their AVX2-encoded form.
            const bool avx2 = VertexConvert::SetAvx2(false);
            SetSphericalBatchLibrary(angles);
            D3DMesh sse2;
            const bool loaded = Load(bytes, sse2);
            SetSphericalBatchLibrary(false);
            VertexConvert::SetAvx2(avx2);
            ASSERT_TRUE(loaded);
            Digest a, b;
            for (auto [mesh_, digest] : {std::pair<D3DMesh*, Digest*>{&mesh, &a}, {&sse2, &b}}) {
                AddComponents(*digest, mesh_->mpVertexBuffer);
                AddComponents(*digest, mesh_->mpSkinningSourceBuffer);
                ASSERT_TRUE(mesh_->mpIndexBuffer->Lock());
                digest->Add(mesh_->mpIndexBuffer->GetData(),
                            size_t(mesh_->mpIndexBuffer->mNumIndicies) * size_t(mesh_->mpIndexBuffer->GetIndexSize()));
                mesh_->mpIndexBuffer->Unlock();
                digest->Add(mesh_->mIndices.data(), mesh_->mIndices.size() * 4);
            }
            EXPECT_EQ(a.h, b.h) << "SSE2 conversions";
        }
        if (!angles) continue;

        D3DMesh fast;
        ASSERT_TRUE(Load(bytes, fast));
        ExpectWithinOneUnit(mesh.mpVertexBuffer, fast.mpVertexBuffer);
        ExpectWithinOneUnit(mesh.mpSkinningSourceBuffer, fast.mpSkinningSourceBuffer);
        EXPECT_EQ(fast.mIndices, mesh.mIndices);
        EXPECT_EQ(fast.mPositions, mesh.mPositions);
        ASSERT_EQ(fast.mInitialAnimatedNormals.size(), mesh.mInitialAnimatedNormals.size());
        for (size_t i = 0; i < mesh.mInitialAnimatedNormals.size(); ++i)
            for (int a = 0; a < 3; ++a)
                ASSERT_NEAR((&fast.mInitialAnimatedNormals[i].x)[a], (&mesh.mInitialAnimatedNormals[i].x)[a], 1e-6f) << i;
        for (float D3DMesh::*scale : {&D3DMesh::mUV0ScaleU, &D3DMesh::mUV0ScaleV, &D3DMesh::mUV1ScaleU, &D3DMesh::mUV1ScaleV})
            EXPECT_EQ(fast.*scale, mesh.*scale);
    }
}

namespace {

// A memory file that lends none of its bytes: the reader then takes the streams one after another.
class NoViewFile : public StreamFile {
public:
    explicit NoViewFile(const char* name) : StreamFile(name) {}
    const char* GetContiguousBytes(int, int, int& got) override {
        got = 0;
        return nullptr;
    }
};

struct LoadResult {
    bool ok = false;
    uint64_t digest = 0;
    std::vector<std::string> lines;
};

// Loads the bytes from a file that lends them (all streams converted together)
// or from one that does not (stream by stream).
LoadResult LoadWay(const std::vector<char>& bytes, bool lend) {
    StreamFile lending("ways.d3dmesh");
    NoViewFile copying("ways.d3dmesh");
    StreamFile& file = lend ? lending : static_cast<StreamFile&>(copying);
    file.SetBytes(bytes);
    LoadResult r;
    ConsoleCapture log;
    MetaStream in;
    D3DMesh mesh;
    r.ok = file.OpenRead(in) && PerformMetaSerialize(&in, &mesh);
    r.lines = log.lines;
    if (!r.ok) {
        EXPECT_EQ(mesh.mpVertexBuffer, nullptr);
        EXPECT_TRUE(mesh.mPositions.empty());
        return r;
    }
    Digest d;
    AddComponents(d, mesh.mpVertexBuffer);
    AddComponents(d, mesh.mpSkinningSourceBuffer);
    d.Add(mesh.mIndices.data(), mesh.mIndices.size() * 4);
    d.Add(mesh.mPositions.data(), mesh.mPositions.size() * sizeof(Vector3));
    d.Add(mesh.mInitialAnimatedPositions.data(), mesh.mInitialAnimatedPositions.size() * sizeof(Vector3));
    d.Add(mesh.mInitialAnimatedNormals.data(), mesh.mInitialAnimatedNormals.size() * sizeof(Vector3));
    for (float v : {mesh.mUV0ScaleU, mesh.mUV0ScaleV, mesh.mUV1ScaleU, mesh.mUV1ScaleV}) d.Value(v);
    r.digest = d.h;
    return r;
}

// The k-th stream header of count vertices of `size` bytes gets `to` bytes instead.
void SetVertexSize(std::vector<char>& bytes, int count, int size, int k, int to) {
    const int32_t pattern[3] = {count, size, 0};
    for (size_t at = 0; at + sizeof pattern <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, pattern, sizeof pattern) == 0 && k-- == 0) {
            std::memcpy(bytes.data() + at + 4, &to, 4);
            return;
        }
    ADD_FAILURE() << "no header of " << count << " x " << size;
}

}  // namespace

// Converting every raw stream together, a block of vertices at a time, gives
// what the stream-by-stream readers give, on streams that cross chunks of the
// file (vertices split between two chunks among them), for each layout case.
TEST_F(MeshTest, StreamsReadTogetherOrOneByOneGiveTheSameBuffers) {
    struct Case {
        const char* what;
        bool gl2, toon, cpuSkinning, tangents, alpha, uv1, weights, blendIndices, outside;
        int animated;
    };
    const Case cases[] = {
        {"plain ES 2.0", true, false, false, true, true, true, false, false, true, 0},
        {"plain ES 2.0, UVs in range", true, false, false, true, false, true, false, false, false, 0},
        {"plain ES 1.1, alpha as a colour", false, false, false, true, true, true, false, false, true, 0},
        {"toon ES 1.1, short positions", false, true, false, false, false, false, false, false, true, 0},
        {"toon ES 2.0", true, true, false, true, false, true, false, false, true, 0},
        {"GPU skinning", true, false, false, true, true, true, true, true, true, 0},
        {"CPU skinning with tangents", true, false, true, true, false, true, true, false, true, 0},
        {"CPU skinning, no tangents", true, false, true, false, true, false, true, false, false, 0},
        {"CPU skinning toon ES 2.0", true, true, true, false, false, false, true, false, true, 0},
        {"animated vertices, the tangents last", true, false, false, true, false, false, false, false, true, 777},
        {"animated vertices, no tangents", true, false, false, false, false, true, false, false, false, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGL2(c.gl2);
        MeshWriter::Mesh m = LayoutCaseMesh(c);
        const float nan = std::nanf("");
        m.normals[6] = {nan, -0.0f, 1.5f};
        if (c.tangents) m.tangents[8] = {nan, 3.0f, -3.0f};
        m.uv0[2 * 11] = nan;
        if (c.outside) {
            m.uv0[2 * 4000] = 100.0f;
            m.uv0[2 * 10 + 1] = -70.0f;
            if (c.uv1) m.uv1[2 * 5999 + 1] = -3.0f;
        }
        const std::vector<char> bytes = Bytes(m);
        const LoadResult together = LoadWay(bytes, true), oneByOne = LoadWay(bytes, false);
        ASSERT_TRUE(together.ok) << (together.lines.empty() ? "" : together.lines.front());
        ASSERT_TRUE(oneByOne.ok) << (oneByOne.lines.empty() ? "" : oneByOne.lines.front());
        EXPECT_EQ(together.digest, oneByOne.digest);
    }
}

// A raw stream the readers cannot convert is refused the same way by both, with a message naming the file.
TEST_F(MeshTest, RawStreamsTooSmallAreRefusedAlikeBothWays) {
    struct Case {
        const char* what;
        bool cpuSkinning;   // else GPU skinning: blend indices, no weights
        int size, k, to;    // the k-th header of `size`-byte vertices gets `to`
        const char* message;
    };
    // Headers in file order: of 12-byte vertices positions, normals, weights, tangents; of 4-byte
    // vertices blend indices, alphas.
    const Case cases[] = {
        {"normals of 8 bytes", false, 12, 1, 8, "SerializeNormalToBufferFixed: ways.d3dmesh: vertices of 8 bytes hold no 3 floats"},
        {"weights of 4 bytes", true, 12, 2, 4, "SerializeWeightToBuffer: ways.d3dmesh: weights of 4 bytes hold no two floats"},
        {"tangents of 11 bytes", false, 12, 3, 11, "SerializeNormalToBufferFixed: ways.d3dmesh: vertices of 11 bytes hold no 3 floats"},
        {"UV0 of 4 bytes", false, 8, 0, 4, "SerializeUVToBufferFixed: ways.d3dmesh: vertices of 4 bytes hold no 2 floats"},
        {"alphas of 2 bytes", false, 4, 1, 2, "SerializeAlphaToBuffer: ways.d3dmesh: vertices of 2 bytes hold no float"},
        {"blend indices of no bytes", false, 4, 0, 0, "SerializeSingleIndexToBuffer: ways.d3dmesh: vertices of 0 bytes hold no index"},
        {"normals past the file", false, 12, 1, 250, "SerializeNormalToBufferFixed: ways.d3dmesh: 6000 vertices do not fit the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshWriter::Mesh m = Grid(80, 75);
        for (size_t i = 0; i < m.positions.size(); ++i) {
            m.weights.insert(m.weights.end(), {0.5f, 0.5f, 0.0f});
            m.blendIndices.push_back(uint8_t(i));
            m.alpha.push_back(1.0f);
        }
        if (c.cpuSkinning) {
            m.members.mBoneData.Push_Back();
            D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
            run.mNumVerts = unsigned(m.positions.size());
            run.mBoneCount = 1;
        }
        std::vector<char> bytes = Bytes(m);
        SetVertexSize(bytes, 6000, c.size, c.k, c.to);
        const LoadResult together = LoadWay(bytes, true), oneByOne = LoadWay(bytes, false);
        EXPECT_FALSE(together.ok);
        EXPECT_FALSE(oneByOne.ok);
        ASSERT_FALSE(together.lines.empty());
        EXPECT_NE(together.lines.front().find(c.message), std::string::npos) << together.lines.front();
        EXPECT_EQ(together.lines, oneByOne.lines);
    }
}

namespace {

// Where the k-th stream header of count vertices of `size` bytes begins.
size_t HeaderAt(const std::vector<char>& bytes, int count, int size, int k) {
    const int32_t pattern[3] = {count, size, 0};
    for (size_t at = 0; at + sizeof pattern <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, pattern, sizeof pattern) == 0 && k-- == 0) return at;
    ADD_FAILURE() << "no header of " << count << " x " << size;
    return 0;
}

// Offsets from a stream header (count, size, type, flags): a pair layout's widths and its block's
// length, a position block's length.
constexpr size_t kPairWidths = 16, kPairLength = 36, kPositionLength = 16;

uint32_t U32At(const std::vector<char>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A load of the bytes with a job queue of `workers` workers (0: none): whether it loaded, what it
// said, and that a refused mesh keeps nothing.
LoadResult LoadWithWorkers(const std::vector<char>& bytes, int workers) {
    std::unique_ptr<JobManager_Async> jobs(workers > 0 ? new JobManager_Async(workers) : nullptr);
    D3DMesh::SetJobManager(jobs.get(), 0);
    const uint32_t vram = Q5RenderResource::smTotalEstimatedVramUsage;
    LoadResult r = LoadWay(bytes, true);
    if (!r.ok) {
        EXPECT_EQ(Q5RenderResource::smTotalEstimatedVramUsage, vram) << "a refused mesh keeps its buffers";
    }
    D3DMesh::SetJobManager(nullptr);
    return r;
}

// Loads with job queues of these sizes give what the one-thread load gave: result, lines, buffers.
void ExpectSharedLoadsAsOne(const std::vector<char>& bytes, const LoadResult& one, std::initializer_list<int> sizes) {
    for (int workers : sizes) {
        SCOPED_TRACE(workers);
        const LoadResult shared = LoadWithWorkers(bytes, workers);
        EXPECT_EQ(shared.ok, one.ok);
        EXPECT_EQ(shared.lines, one.lines);
        if (one.ok) {
            EXPECT_EQ(shared.digest, one.digest);
        }
    }
}

}  // namespace

// A damaged packed mesh decoded in shares is refused with the one message the one-thread read
// gives: the first refusal in file order, also where a later stream's damage is met first.
TEST_F(MeshTest, DamagedPackedMeshesAreRefusedAsOnOneThread) {
    struct Case {
        const char* what;
        bool gpuSkinning;   // blend indices and alphas raw, weights dropped; else skinned on the CPU
        std::function<void(MeshWriter::Mesh&)> change;
        std::function<void(std::vector<char>&)> damage;
        const char* message;   // a part of it
    };
    const int n = 6000;
    // Stream headers of 12-byte vertices: positions, normals, weights, tangents; of 8-byte ones UV0, UV1.
    auto fill = [](std::vector<char>& b, size_t from, size_t count, char v) {
        std::fill(b.begin() + long(from), b.begin() + long(from + count), v);
    };
    const Case cases[] = {
        {"intact", false, nullptr, nullptr, nullptr},
        {"intact, GPU skinning", true, nullptr, nullptr, nullptr},
        // Packed indices of which there are none have no block to look for.
        {"no indices", false,
         [](MeshWriter::Mesh& m) {
             m.indices.clear();
             m.emptyIndexBuffer = true;
             m.members.mTriangleSets.Clear();
         },
         nullptr, nullptr},
        {"UV1 with a vertex less", false, [](MeshWriter::Mesh& m) { m.uv1.resize(m.uv1.size() - 2); }, nullptr,
         "the UV1 stream has 5999 vertices, the positions 6000"},
        {"an index past the vertices", false, [](MeshWriter::Mesh& m) { m.indices[4] = 7000; }, nullptr,
         "index 7000 at 4 is past the 6000 vertices"},
        {"UV0 with a range wider than 32 bits", false, nullptr,
         [&](std::vector<char>& b) { b[HeaderAt(b, n, 8, 0) + kPairWidths] = 40; }, "a packed field is wider than 32 bits"},
        {"normals with 32-bit widths", false, nullptr,
         [&](std::vector<char>& b) { b[HeaderAt(b, n, 12, 1) + kPairWidths + 1] = 32; }, nullptr},
        {"the tangents cut short", false, nullptr,
         [&](std::vector<char>& b) { b.resize(HeaderAt(b, n, 12, 3) + kPairLength + 1000); },
         "SerializeNormalToBufferFixed: ways.d3dmesh: packed vertex data is cut short"},
        {"the tangents cut before their block", false, nullptr,
         [&](std::vector<char>& b) { b.resize(HeaderAt(b, n, 12, 3) + kPairLength + 100); },
         "SerializeNormalToBufferFixed: ways.d3dmesh: 6000 vertices do not fit the file"},
        {"position bits past their block", false, nullptr,
         [&](std::vector<char>& b) {
             const size_t at = HeaderAt(b, n, 12, 0) + kPositionLength;
             fill(b, at + 4, U32At(b, at), 0);   // groups of no vertices until the bits run out
         },
         "SerializePositionToBufferFloat: ways.d3dmesh: packed positions use more bits than they hold"},
        {"index bits past their block", false, nullptr,
         [&](std::vector<char>& b) {
             const size_t positions = HeaderAt(b, n, 12, 0);
             fill(b, positions - 2000, 1900, char(0xFF));
         },
         "Q5IndexBuffer::Decompress"},
        // Read on, the rest of the file is out of step: the weight header after it fails first.
        {"a normal block shorter than its bits", false, nullptr,
         [&](std::vector<char>& b) {
             const size_t at = HeaderAt(b, n, 12, 1) + kPairLength;
             const uint32_t half = U32At(b, at) / 2;
             std::memcpy(b.data() + at, &half, 4);
         },
         "packed vertices use more bits than they hold"},
        {"dropped weights with bits past their block", true, nullptr,
         [&](std::vector<char>& b) {
             const size_t at = HeaderAt(b, n, 12, 2) + kPairLength;
             fill(b, at + 4, U32At(b, at), 0);
         },
         "WeightDecompress: ways.d3dmesh: packed vertices use more bits than they hold"},
        {"raw alphas of 2 bytes", true, nullptr, [&](std::vector<char>& b) { SetVertexSize(b, n, 4, 1, 2); },
         "SerializeAlphaToBuffer: ways.d3dmesh: vertices of 2 bytes hold no float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshWriter::Mesh m = Grid(80, 75);
        for (size_t i = 0; i < m.positions.size(); ++i) {
            m.weights.insert(m.weights.end(), {float(i % 7) / 7.0f, 0.25f, 0.0f});
            if (c.gpuSkinning) m.blendIndices.push_back(uint8_t(i));
            if (c.gpuSkinning) m.alpha.push_back(float(i % 3) / 2.0f);
        }
        if (!c.gpuSkinning) {
            m.members.mBoneData.Push_Back();
            m.members.mBoneData.Push_Back();
            D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
            run.mNumVerts = unsigned(m.positions.size());
            run.mBoneCount = 2;
            run.mBoneIndex[1] = 1;
        }
        m.packed = m.packedIndices = true;
        if (c.change) c.change(m);
        std::vector<char> bytes = Bytes(m, "ways.d3dmesh");
        if (c.damage) c.damage(bytes);
        const LoadResult one = LoadWithWorkers(bytes, 0);
        if (!c.message && c.damage) {
            EXPECT_FALSE(one.ok);
        }
        if (c.message) {
            ASSERT_FALSE(one.ok);
            ASSERT_FALSE(one.lines.empty());
            EXPECT_NE(one.lines.front().find(c.message), std::string::npos) << one.lines.front();
        }
        ExpectSharedLoadsAsOne(bytes, one, {1, 2, 8});
    }
}

// Meshes large enough that the predictions themselves are shared load as on one thread: intact,
// with many sets over the same triangles (which must not grow the shared scratch past the
// vertices), and with a bad index.
TEST_F(MeshTest, LargeMeshesLoadInSharesAsOnOneThread) {
    struct Case {
        const char* what;
        std::function<void(MeshWriter::Mesh&)> change;
    };
    const Case cases[] = {
        {"intact", nullptr},
        {"sets over the same triangles",
         [](MeshWriter::Mesh& m) {
             for (int k = 0; k < 40; ++k) MeshWriter::AddSet(m, 0, int(m.indices.size() / 3));
         }},
        {"an index past the vertices", [](MeshWriter::Mesh& m) { m.indices[30000] = 20000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshWriter::Mesh m = Grid(120, 100);
        m.packed = m.packedIndices = true;
        if (c.change) c.change(m);
        const std::vector<char> bytes = Bytes(m, "ways.d3dmesh");
        const LoadResult one = LoadWithWorkers(bytes, 0);
        EXPECT_EQ(one.ok, c.change == nullptr || std::string(c.what) != "an index past the vertices");
        ExpectSharedLoadsAsOne(bytes, one, {2, 8});
    }
}

// A vertex whose direction is nearer the previous one than its prediction is
// coded from the previous one: runs of one direction far from the surface's
// chain that way. Shared loads form such runs across share boundaries (2048
// vertices), and a run longer than a share in one range, to the one-thread bits.
TEST_F(MeshTest, FlaggedDirectionRunsLoadInSharesAsOnOneThread) {
    struct Case {
        const char* what;
        bool normals, tangents;            // which streams get the runs
        std::vector<std::pair<int, int>> runs;   // first vertex, length
    };
    const int n = 6000;
    const Case cases[] = {
        {"short normal runs across share boundaries", true, false, {{2040, 20}, {4095, 3}, {4097, 1}, {5990, 10}}},
        {"short tangent runs across share boundaries", false, true, {{2047, 2}, {4000, 200}}},
        {"a normal run longer than a share", true, false, {{100, 2048}, {2300, 2600}}},
        {"a tangent run longer than a share, short normal runs", true, true, {{1500, 3000}}},
        {"every vertex", true, true, {{0, n}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshWriter::Mesh m = Grid(80, 75);
        ASSERT_EQ(int(m.positions.size()), n);
        m.packed = m.packedIndices = true;
        for (auto [first, count] : c.runs)
            for (int i = first; i < first + count; ++i) {
                // Short runs on the normals when the tangents get the long one.
                if (c.normals && (!c.tangents || count < 1000 || (i / 300) % 2 == 0)) m.normals[size_t(i)] = {0.6f, 0.0f, 0.8f};
                if (c.tangents) m.tangents[size_t(i)] = {0.0f, 1.0f, 0.0f};
            }
        const std::vector<char> bytes = Bytes(m, "ways.d3dmesh");
        const LoadResult one = LoadWithWorkers(bytes, 0);
        ASSERT_TRUE(one.ok) << (one.lines.empty() ? "" : one.lines.front());
        ExpectSharedLoadsAsOne(bytes, one, {1, 2, 8});
    }
}

// Damaged normal and tangent blocks, their lengths intact, are found by the
// shared load before their predictions exist: refused as on one thread, with
// the message of the first damaged stream in file order.
TEST_F(MeshTest, DamagedDirectionBlocksAreRefusedAsOnOneThread) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> blocks;   // (size, k) of the damaged stream headers
        char fill;
        const char* message;
    };
    // Headers of 12-byte vertices: positions, normals, tangents; of 8-byte ones UV0, UV1.
    const Case cases[] = {
        {"normal groups of no vertices", {{12, 1}}, 0, "SerializeNormalToBufferFixed: ways.d3dmesh: packed vertices use more bits"},
        {"tangent groups of no vertices", {{12, 2}}, 0, "SerializeNormalToBufferFixed: ways.d3dmesh: packed vertices use more bits"},
        {"tangent groups of the widest fields", {{12, 2}}, char(0xFF), "packed vertices use more bits than they hold"},
        {"the normals and UV0", {{8, 0}, {12, 1}}, 0, "SerializeNormalToBufferFixed: ways.d3dmesh:"},
        {"UV1 and the tangents", {{12, 2}, {8, 1}}, 0, "SerializeUVToBufferFixed: ways.d3dmesh:"},
    };
    const int n = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshWriter::Mesh m = Grid(80, 75);
        m.packed = m.packedIndices = true;
        std::vector<char> bytes = Bytes(m, "ways.d3dmesh");
        for (auto [size, k] : c.blocks) {
            const size_t at = HeaderAt(bytes, n, size, k) + kPairLength;
            std::fill_n(bytes.begin() + long(at + 4), U32At(bytes, at), c.fill);
        }
        const LoadResult one = LoadWithWorkers(bytes, 0);
        ASSERT_FALSE(one.ok);
        ASSERT_FALSE(one.lines.empty());
        EXPECT_NE(one.lines.front().find(c.message), std::string::npos) << one.lines.front();
        ExpectSharedLoadsAsOne(bytes, one, {1, 2, 8});
    }
}

// A load while every worker is busy with a long job of its own still ends: the loading thread
// takes every share itself (the predictions' own shares among them, at this size).
TEST_F(MeshTest, ASharedLoadEndsWhileEveryWorkerIsBusy) {
    MeshWriter::Mesh m = Grid(120, 100);
    m.packed = m.packedIndices = true;
    const std::vector<char> bytes = Bytes(m, "ways.d3dmesh");
    const LoadResult alone = LoadWithWorkers(bytes, 0);
    ASSERT_TRUE(alone.ok);

    JobManager_Async jobs(2);
    std::atomic<bool> release{false};
    std::atomic<int> busy{0};
    auto hold = [](void* arg) {
        auto* p = static_cast<std::pair<std::atomic<bool>*, std::atomic<int>*>*>(arg);
        ++*p->second;
        while (!p->first->load()) std::this_thread::yield();
    };
    std::pair<std::atomic<bool>*, std::atomic<int>*> arg{&release, &busy};
    std::unique_ptr<JobSet_Async> set(jobs.CreateJobSet());
    set->Reset(2);
    set->AddJob_Call(hold, &arg);
    set->AddJob_Call(hold, &arg);
    while (busy.load() < 2) std::this_thread::yield();

    D3DMesh::SetJobManager(&jobs, 0);
    const LoadResult shared = LoadWay(bytes, true);
    release = true;
    set->Wait();
    D3DMesh::SetJobManager(nullptr);
    ASSERT_TRUE(shared.ok);
    EXPECT_EQ(shared.digest, alone.digest);
}

namespace {

// The streams and indices of a mesh as the independent writer's description.
std::string StreamsJson(const MeshWriter::Mesh& m) {
    auto num = [](float f) {
        char b[32];
        std::snprintf(b, sizeof b, "%#.9g", f);   // with its point: "-0" would read as the integer 0
        return std::string(b);
    };
    auto rows = [&](const std::vector<float>& v, size_t n) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); i += n) {
            s += i ? ", [" : "[";
            for (size_t k = 0; k < n; ++k) s += (k ? ", " : "") + num(v[i + k]);
            s += "]";
        }
        return s + "]";
    };
    auto v3 = [&](const std::vector<MeshWriter::V3>& v) {
        std::vector<float> f;
        for (const MeshWriter::V3& p : v) f.insert(f.end(), {p.x, p.y, p.z});
        return rows(f, 3);
    };
    std::string idx = "[";
    for (size_t i = 0; i < m.indices.size(); ++i) idx += (i ? ", " : "") + std::to_string(m.indices[i]);
    return "\"indices\": " + idx + "], \"positions\": " + v3(m.positions) + ", \"normals\": " + v3(m.normals) +
           ", \"tangents\": " + v3(m.tangents) + ", \"uv0\": " + rows(m.uv0, 2) + ", \"uv1\": " + rows(m.uv1, 2) +
           ", \"alpha\": " + rows(m.alpha, 1);
}

}  // namespace

// A mesh written by the independent writer (tests/writers/d3dmesh.py) from the
// mesh layout loads its members as written and builds the same buffers as the
// same mesh from the content tools' writer.
TEST_F(MeshTest, AMeshWrittenFromTheLayoutLoadsAsTheToolsOwn) {
    MeshWriter::Mesh m = Grid(3, 2);
    m.alpha = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    D3DMesh tools;
    ASSERT_TRUE(Load(Bytes(m), tools));
    const std::filesystem::path dir = QVTestTempDir("written-mesh");
    const BoundingBox& box = m.members.mBoundingBox;   // the coordinate range of the packed forms
    char boxJson[256];
    std::snprintf(boxJson, sizeof boxJson, "[%.9g, %.9g, %.9g, %.9g, %.9g, %.9g]", box.mMin.x, box.mMin.y,
                  box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z);
    const std::string json = R"({"members": {"mName": "grid", "mTriangleStripState": 0, "mToonOutlineSize": 1.5,
        "mbMeshHasSmoothNormalsSupport": true, "mBoundingBox": )" + std::string(boxJson) + R"(,
        "mDiffuseTextureNames": ["wall.d3dtx"], "mEnvironmentTextureNames": ["sky.d3dtx"],
        "mBoneData": [{"mBoneName": "root", "mTextureIndex": 3}],
        "mVertexAnimations": [{"mName": "wobble", "mStartIndex": 1, "mNumVertices": 4}]},
      "sets": [{"mStartIndex": 0, "mNumPrimitives": 4, "mMinVertIndex": 0, "mMaxVertIndex": 5,
                "mLightingGroup": "hall", "mhDiffuseMap": "wall.d3dtx", "mAlphaMode": 1, "mbDoubleSided": true,
                "mSpecularColor": [0.5, 0.25, 0, 1], "mToonNumShades": 6, "mfReflectivity": 0.125,
                "mUVScreenSpaceZoom": false}],
      )" + StreamsJson(m) + "}";
    const std::string bytes = IndependentFileBytes("d3dmesh", json, dir / "grid.d3dmesh");
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(bytes.empty()) << "the writer failed";
    D3DMesh mesh;
    ASSERT_TRUE(Load(std::vector<char>(bytes.begin(), bytes.end()), mesh));
    EXPECT_EQ(mesh.mName, String("grid"));
    EXPECT_EQ(mesh.mTriangleStripState, 0);
    EXPECT_EQ(mesh.mToonOutlineSize, 1.5f);
    EXPECT_TRUE(mesh.mbMeshHasSmoothNormalsSupport);
    EXPECT_EQ(mesh.mBoundingBox.mMin.z, box.mMin.z);
    ASSERT_EQ(mesh.mEnvironmentTextureNames.GetSize(), 1);
    EXPECT_EQ(mesh.mEnvironmentTextureNames[0], String("sky.d3dtx"));
    ASSERT_EQ(mesh.mBoneData.GetSize(), 1);
    EXPECT_EQ(mesh.mBoneData[0].mBoneName, Symbol("root"));
    EXPECT_EQ(mesh.mBoneData[0].mTextureIndex, 3u);
    ASSERT_EQ(mesh.mVertexAnimations.GetSize(), 1);
    EXPECT_EQ(mesh.mVertexAnimations[0].mName, Symbol("wobble"));
    EXPECT_EQ(mesh.mVertexAnimations[0].mNumVertices, 4);
    ASSERT_EQ(mesh.mTriangleSets.GetSize(), 1);
    const D3DMesh::TriangleSet& set = mesh.mTriangleSets[0];
    EXPECT_EQ(set.mLightingGroup, Symbol("hall"));
    EXPECT_EQ(set.mAlphaMode, 1);
    EXPECT_TRUE(set.mbDoubleSided);
    EXPECT_EQ(set.mSpecularColor.g, 0.25f);
    EXPECT_EQ(set.mToonNumShades, 6);
    EXPECT_EQ(set.mfReflectivity, 0.125f);
    EXPECT_FALSE(set.mUVScreenSpaceZoom);
    EXPECT_TRUE(set.mbBumpEffectsSpecular) << "a new triangle set's value";
    EXPECT_EQ(set.mToonOutlineColor.r, 1.0f);
    // The streams build the buffers the tools' file builds.
    EXPECT_EQ(mesh.mIndices, tools.mIndices);
    EXPECT_EQ(mesh.mFlags.mFlags, tools.mFlags.mFlags);
    ASSERT_EQ(mesh.mpVertexBuffer->mVertSize, tools.mpVertexBuffer->mVertSize);
    EXPECT_EQ(Data(mesh.mpVertexBuffer), Data(tools.mpVertexBuffer));
}
