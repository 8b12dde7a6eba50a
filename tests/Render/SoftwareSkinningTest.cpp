// A mesh object skinned and toon-lit on the CPU on both GL versions: the
// stream layout the pipeline and mesh call for, once per frame, the quantised
// range of cartoon meshes on ES 1.1, refused skinning data drawn at rest, and
// the toon cache deciding when the toon stream is made again.
#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleCapture.h"
#include "Foundation/Metrics.h"
#include "Render/D3DMesh.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderFixture.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderObject_MeshSkinning.h"
#include "Render/RenderServices.h"

namespace {

using K = RenderObject_MeshSkinning;

class SoftwareSkinningTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mpContext = std::make_unique<RenderContext>(16, 16, GetParam());
        if (!mpContext->Ok()) {
            GTEST_SKIP() << "no GL context";
        }
        const bool gl2 = GetParam();
        GetRenderServices().mMesh.mIsOpenGL2 = [gl2] { return gl2; };
        Metrics::mFrameNum = 10;
    }
    void TearDown() override {
        mObject.mpMesh = nullptr;
        GetRenderServices().mSkinning = K::Services();
        GetRenderServices().mMesh = D3DMesh::Services();
        if (mpContext) {
            EXPECT_NO_GL_ERRORS(*mpContext);
        }
    }

    // Two bones, one run of 3 two-bone vertices of a cartoon mesh in the
    // skinning-source layout of the version: on ES 1.1 the smoothed normal at
    // 12 and the weights at 16 (24 bytes); on ES 2.0 normal and second normal
    // at 16 and 20 and the weights at 24 (32 bytes).
    void MakeSkinnedMesh() {
        const bool gl2 = GetParam();
        const int stride = gl2 ? 32 : 24, weights = gl2 ? 24 : 16;
        mMesh.mbToonRendering = true;
        mMesh.mPositionRangeLo = -1.0f;
        mMesh.mPositionRangeHi = 1.0f;
        auto* src = new Q5VertexBuffer();
        src->CreateStream(3, stride, 0, eVBUsage_Memory);
        src->AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
        if (gl2) src->AddVertexComponent(eVertexStream_Normal, 16, 3, eVCT_Byte);
        src->AddVertexComponent(eVertexStream_Normal2, gl2 ? 20 : 12, 3, eVCT_Byte);
        src->AddVertexComponent(eVertexStream_BlendWeight, weights, 2, eVCT_Float);
        src->Lock();
        std::memset(src->GetData(), 0, size_t(3 * stride));
        for (int i = 0; i < 3; ++i) {
            unsigned char* v = static_cast<unsigned char*>(src->GetData()) + i * stride;
            const float p[3] = {0.5f * float(i) - 0.5f, 0.25f, 0.0f}, w[2] = {0.5f, 0.5f};
            std::memcpy(v, p, 12);
            v[gl2 ? 16 : 12] = 127;
            std::memcpy(v + weights, w, 8);
        }
        src->Unlock();
        mMesh.mpSkinningSourceBuffer = src;
        D3DMesh::SkinningEntry run;
        run.mNumVerts = 3;
        run.mBoneCount = 2;
        run.mBoneIndex[0] = 0;
        run.mBoneIndex[1] = 1;
        mMesh.mSkinningData.Push_Back(run);
        D3DMesh::BoneEntry bone;
        bone.mSkeletonIndex = 0;
        mMesh.mBoneData.Push_Back(bone);
        bone.mSkeletonIndex = 1;
        bone.mTextureIndex = 1;
        mMesh.mBoneData.Push_Back(bone);
        mObject.mTextureInstances.AllocateElements(2);
        mObject.mpMesh = &mMesh;
        // Joint 1 moves by +2 on x.
        GetRenderServices().mSkinning.mGetJointTransforms = [this](SkeletonInstance*, RenderObject_Mesh*, std::vector<Transform>& j) {
            ++mPoseCalls;
            j = {Transform::kIdentity, Transform(Quaternion(0, 0, 0, 1), Vector3(2, 0, 0))};
            return true;
        };
    }
    SkeletonInstance* Skeleton() { return reinterpret_cast<SkeletonInstance*>(&mPoseCalls); }

    std::unique_ptr<RenderContext> mpContext;
    D3DMesh mMesh;
    RenderObject_Mesh mObject{nullptr};
    Q5RenderInst mTempl;
    int mPoseCalls = 0;
};

TEST_P(SoftwareSkinningTest, SkinsOncePerFrameIntoTheLayoutOfThePipeline) {
    MakeSkinnedMesh();
    K::DoSoftwareSkinning(&mObject, Skeleton(), mTempl);
    K::DoSoftwareSkinning(&mObject, Skeleton(), mTempl);   // a second camera, same frame
    EXPECT_EQ(mPoseCalls, 1);
    ++Metrics::mFrameNum;
    K::DoSoftwareSkinning(&mObject, Skeleton(), mTempl);
    EXPECT_EQ(mPoseCalls, 2);

    Q5VertexBuffer* s = mObject.mpSoftwareStream;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mNumVerts, 3);
    if (GetParam()) {
        // ES 2.0: floats with a second direction (the source's stream 8).
        EXPECT_EQ(s->mVertSize, 24);
        EXPECT_EQ(s->mComponents[eVertexStream_Normal2].mOffset, 20u);
        EXPECT_FALSE(mObject.mbQuantizedRange);
    } else {
        // ES 1.1 cartoon: the quantised layout over the bones' range, padded by the outline.
        EXPECT_EQ(s->mVertSize, 16);
        EXPECT_EQ(s->mComponents[eVertexStream_OutlinePosition].mType, int(eVCT_Short));
        EXPECT_EQ(s->mComponents[eVertexStream_Normal].mOffset, 12u);
        EXPECT_TRUE(mObject.mbQuantizedRange);
        // Bounds: identity gives -1..1, the moved bone 1..3: the range -1..3.
        EXPECT_FLOAT_EQ(mObject.mQuantizedOffset, 1.0f);
        EXPECT_FLOAT_EQ(mObject.mQuantizedScale, 61440.0f / 4.0f);
    }
}

TEST_P(SoftwareSkinningTest, WithoutSkeletonOrWithRefusedDataTheVerticesStayAtRest) {
    MakeSkinnedMesh();
    K::DoSoftwareSkinning(&mObject, nullptr, mTempl);
    EXPECT_EQ(mPoseCalls, 0);
    ASSERT_NE(mObject.mpSoftwareStream, nullptr);
    EXPECT_EQ(mObject.mbQuantizedRange, !GetParam());
    if (!GetParam()) {
        EXPECT_FLOAT_EQ(mObject.mQuantizedScale, 61440.0f / 2.0f);   // the mesh's own range
    }

    // A run of four bones per vertex: refused once with a message, then drawn at rest.
    ConsoleCapture console;
    mMesh.mSkinningData[0].mBoneCount = 4;
    for (int frame = 0; frame < 3; ++frame) {
        ++Metrics::mFrameNum;
        K::DoSoftwareSkinning(&mObject, Skeleton(), mTempl);
    }
    int messages = 0;
    for (const std::string& l : console.lines) messages += l.find("DoSoftwareSkinning: mesh") != std::string::npos;
    EXPECT_EQ(messages, 1);
}

// Vertex animations move a copy of the animated vertices before the skinning
// runs: by the contribution, from the animation's start, never past its own
// vertices; the source is left alone, and a contribution of 1e-6 moves nothing.
TEST_P(SoftwareSkinningTest, VertexAnimationsAreBlendedIntoACopyBeforeSkinning) {
    // A dynamic stream is mapped write-only, and on ES 2.0 given fresh storage: only ES 1.1 reads it back.
    if (GetParam()) GTEST_SKIP() << "the ES 2.0 stream cannot be read back";
    MakeSkinnedMesh();
    mMesh.mAnimatedVertexCount = 3;
    D3DMesh::VertexAnimation& va = mMesh.mVertexAnimations.Push_Back();
    va.mStartIndex = 1;
    va.mNumVertices = 1;
    mObject.mVertexAnimationInstances.resize(1);
    float contribution = 0.5f;
    GetRenderServices().mSkinning.mGetVertexAnimationSample = [&](RenderObject_Mesh*, int k, bool normals, std::vector<Vector3>& s,
                                                 float& c) {
        if (k != 0 || normals) return false;
        s = {Vector3(2, 0.25f, 0), Vector3(-1, 0.25f, 0)};   // one more sample than the animation has
        c = contribution;
        return true;
    };
    // Decoded x of the skinned vertices: floats at 0 on ES 2.0, quantised shorts on ES 1.1.
    auto x = [&](int i) {
        const auto* v = static_cast<const unsigned char*>(mObject.mpSoftwareStream->GetData()) +
                        size_t(i) * size_t(mObject.mpSoftwareStream->mVertSize);
        if (GetParam()) {
            float f;
            std::memcpy(&f, v, 4);
            return f;
        }
        int16_t q;
        std::memcpy(&q, v, 2);
        return mObject.mQuantizedOffset + float(q) / mObject.mQuantizedScale;
    };
    // Both bones at half weight; bone 1 moves by +2: every vertex by +1.
    struct Case {
        float contribution;
        float expected[3];
        bool animated;
    };
    for (const Case& c : {Case{0.5f, {0.5f, 2.0f, 1.5f}, true}, Case{1e-6f, {0.5f, 1.0f, 1.5f}, false}}) {
        SCOPED_TRACE(c.contribution);
        contribution = c.contribution;
        ++Metrics::mFrameNum;
        K::DoSoftwareSkinning(&mObject, Skeleton(), mTempl);
        ASSERT_NE(mObject.mpSoftwareStream, nullptr);
        ASSERT_TRUE(mObject.mpSoftwareStream->Lock());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x(i), c.expected[i], 1e-3f) << i;
        mObject.mpSoftwareStream->Unlock();
        EXPECT_EQ(mObject.mbVertexPositionsAnimated, c.animated);
        EXPECT_FALSE(mObject.mbVertexNormalsAnimated);
    }
    // The mesh's own vertices are untouched.
    ASSERT_TRUE(mMesh.mpSkinningSourceBuffer->Lock());
    float p;
    std::memcpy(&p, static_cast<const unsigned char*>(mMesh.mpSkinningSourceBuffer->GetData()) +
                        mMesh.mpSkinningSourceBuffer->mVertSize, 4);
    mMesh.mpSkinningSourceBuffer->Unlock();
    EXPECT_FLOAT_EQ(p, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(GL, SoftwareSkinningTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ES2" : "ES1"; });

class SoftwareToonTest : public SoftwareSkinningTest {};

TEST_P(SoftwareToonTest, TheToonStreamIsMadeOnceAndAgainPastTenPercent) {
    mMesh.mbToonRendering = true;
    mMesh.mbToonLighting = true;
    mMesh.mPositionRangeLo = -2.0f;
    mMesh.mPositionRangeHi = 2.0f;
    auto* vb = new Q5VertexBuffer();
    vb->CreateStream(4, 16, 0, eVBUsage_Memory);
    vb->AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Short);
    vb->AddVertexComponent(eVertexStream_Normal, 6, 3, eVCT_Byte);
    vb->AddVertexComponent(eVertexStream_Normal2, 10, 3, eVCT_Byte);
    vb->Lock();
    std::memset(vb->GetData(), 0, 64);
    vb->Unlock();
    mMesh.mpVertexBuffer = vb;
    mObject.mpMesh = &mMesh;

    // Outline size 0 at the start equals the empty cache: the stream is still made.
    K::DoSoftwareToon(&mObject, mTempl);
    ASSERT_NE(mObject.mpSoftwareStream, nullptr);
    EXPECT_EQ(mObject.mpSoftwareStream->mVertSize, 8);
    EXPECT_EQ(mObject.mpSoftwareStream->mComponents[eVertexStream_Unused11].mOffset, 6u);
    EXPECT_TRUE(mObject.mbQuantizedRange);
    EXPECT_FLOAT_EQ(mObject.mQuantizedScale, 61440.0f / 4.0f);

    struct Step { float size; bool recomputed; };
    const Step steps[] = {{1.0f, true}, {1.05f, false}, {1.2f, true}, {1.2f, false}};
    for (const Step& s : steps) {
        mObject.mToonOutlineWorldSize = s.size;
        mObject.mQuantizedOffset = 99.0f;   // set again only by a recompute
        K::DoSoftwareToon(&mObject, mTempl);
        EXPECT_EQ(mObject.mQuantizedOffset != 99.0f, s.recomputed) << s.size;
    }
}

INSTANTIATE_TEST_SUITE_P(GL, SoftwareToonTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ES2" : "ES1"; });

}  // namespace
