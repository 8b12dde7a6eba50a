// A skinned strip posed by an animation, drawn headless with the engine's own
// effects: skinned on the CPU (ES 1.1 and 2.0) or by the GPU bone palette
// (ES 2.0). The strip stands on a root joint; an ".anm" turns its tip joint,
// and the captured tip moves sideways by as much as the pose says. The rest
// capture gives the pixel scale, so the check is geometric.
#include "SceneCaptureFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "../../tools/MeshWriter.h"
#include "../Animation/AnmWriter.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

constexpr float kHalfWidth = 0.25f;   // the strip: x in +-0.25, y from 0 to 2 in two rows of quads
const Quaternion kBend(Vector3(0, 0, 1), 1.04719755f);   // 60 degrees about the view axis

enum class Skinning { eGPUPalette, eCPU };

class SkinnedCaptureTest : public SceneCaptureFixture {
protected:
    // Two quads up the y axis: rows at y 0 and 1 ride the root joint, the row at 2 the tip joint.
    void WriteStrip(const char* name, Skinning skinning) {
        MeshWriter::Mesh m;
        m.members.mName = name;
        for (float y : {0.0f, 1.0f, 2.0f}) {
            m.positions.push_back({-kHalfWidth, y, 0});
            m.positions.push_back({kHalfWidth, y, 0});
        }
        m.normals.assign(6, {0, 0, -1});
        m.uv0 = {0, 1, 1, 1, 0, 0.5f, 1, 0.5f, 0, 0, 1, 0};
        m.indices = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};
        D3DMesh::TriangleSet& set = MeshWriter::AddSet(m, 0, 4);
        m.members.mDiffuseTextureNames.Push_Back(String("strip.d3dtx"));
        set.mDiffuseTextureIndex = 0;
        set.mhDiffuseMap = Handle<Q5Texture>(String("strip.d3dtx"));
        set.mbSelfIlluminated = true;
        m.members.mbDeformable = true;
        if (skinning == Skinning::eGPUPalette) {
            DCArray<D3DMesh::PaletteEntry>& palette = m.members.mBonePalettes.Push_Back();
            palette.Push_Back().mBoneName = Symbol("root");
            palette.Push_Back().mBoneName = Symbol("tip");
            set.mBonePaletteIndex = 0;
            m.blendIndices = {0, 0, 0, 0, 1, 1};
        } else {
            for (const char* bone : {"root", "tip"}) m.members.mBoneData.Push_Back().mBoneName = Symbol(bone);
            for (int v = 0; v < 6; ++v) m.weights.insert(m.weights.end(), {1.0f, 0.0f, 0.0f});
            D3DMesh::SkinningEntry& lower = m.members.mSkinningData.Push_Back();
            lower.mNumVerts = 4;
            lower.mBoneCount = 1;
            lower.mBoneIndex[0] = 0;
            D3DMesh::SkinningEntry& upper = m.members.mSkinningData.Push_Back();
            upper.mNumVerts = 2;
            upper.mBoneCount = 1;
            upper.mBoneIndex[0] = 1;
        }
        MeshWriter::SetBounds(m);
        MetaStream out;
        ASSERT_TRUE(out.Open(name, MetaStream::eMetaStream_Write));
        MeshWriter::Write(out, m);
        ASSERT_TRUE(out.Close());
    }
    void WriteSkeleton() {
        Skeleton s;
        Skeleton::Entry& root = s.mEntries.Push_Back();
        root.mJointName = Symbol("root");
        root.mParentIndex = -1;
        Skeleton::Entry& tip = s.mEntries.Push_Back();
        tip.mJointName = Symbol("tip");
        tip.mParentIndex = 0;
        tip.mLocalPos = Vector3(0, 1, 0);
        ASSERT_TRUE(Save(s, "strip.skl"));
    }
    // "bend.anm": the tip joint's orientation, held.
    void WriteBend() {
        anm::Spec spec;
        spec.name = Symbol("bend");
        spec.length = 10.0f;
        spec.types.push_back({"SingleValue<Quaternion>", {anm::SerializedBody<Quaternion>(kBend)}});
        spec.flags = {uint32_t(AnimationValueInterfaceBase::eTargetSkeleton) << AnimationValueInterfaceBase::eTargetTypeShift};
        spec.names = {Symbol("tip")};
        FileMemory file;
        anm::Write(file, spec);
        std::string bytes(size_t(file.FileSize()), '\0');
        file.Read(bytes.data(), int(bytes.size()));
        mFiles.mFiles["bend.anm"] = bytes;
    }
    Agent* Strip(Scene* scene, const char* mesh) {
        Handle<PropertySet> cls = ClassSet("strip_class.prop", {"module_renderable.prop", "module_skeleton.prop"});
        cls->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)));
        cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("strip.skl")));
        return scene->CreateAgent("strip", cls, Vector3(0, -1, 5), Quaternion::kIdentity, false);
    }
    void ExpectBentTip(bool gl2, Skinning skinning, const char* tag) {
        Start(gl2);
        WriteStrip("strip.d3dmesh", skinning);
        WriteWhiteTexture("strip");
        WriteSkeleton();
        WriteBend();
        Scene* scene = SceneNamed("bend");
        Agent* strip = Strip(scene, "strip.d3dmesh");
        ASSERT_NE(SkeletonInstance::Get(strip), nullptr);
        RenderObject_Mesh* obj = strip->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
        ASSERT_NE(obj, nullptr);
        ASSERT_TRUE(obj->PrepareToDraw());

        const Box rest = Capture(scene, std::string("skinned_rest_") + tag);
        ASSERT_FALSE(rest.Empty()) << "the strip is not drawn";
        // The rest strip is 0.5 wide and 2 high: the pixel scale and the root's place.
        const float scale = float(rest.y1 - rest.y0 + 1) / 2.0f;
        EXPECT_NEAR(float(rest.x1 - rest.x0 + 1), 2 * kHalfWidth * scale, 3.0f);
        const float cx = 0.5f * float(rest.x0 + rest.x1 + 1), base = float(rest.y1 + 1);
        // World x as the view camera sees it: its sign on the screen.
        Camera* camera = scene->GetViewCamera().get();
        const Matrix4 view = camera->GetViewMatrix();
        const float mirror = (Vector4(1, 0, 5, 1) * view).x > (Vector4(0, 0, 5, 1) * view).x ? 1.0f : -1.0f;
        auto px = [&](const Vector3& p) { return cx + mirror * p.x * scale; };
        auto py = [&](const Vector3& p) { return base - p.y * scale; };

        Handle<Animation> anim(String("bend.anm"));
        ASSERT_NE(anim.GetObject(), nullptr);
        Ptr<PC> controller = new PC();
        controller->SetLength(anim->mLength);
        AnimationManager::GetManager(strip, true)->ApplyAnimation(controller, anim.GetObject(), -1);
        controller->Play();
        Capture(scene, std::string("skinned_warmup_") + tag);   // the first update only starts the controller
        const Box bent = Capture(scene, std::string("skinned_bent_") + tag);
        ASSERT_FALSE(bent.Empty());

        // The tip row turns about the tip joint at (0, 1); the lower rows stay.
        const Vector3 pivot(0, 1, 0);
        const Vector3 left = pivot + Vector3(-kHalfWidth, 1, 0) * kBend;
        const Vector3 right = pivot + Vector3(kHalfWidth, 1, 0) * kBend;
        const Vector3 tip = pivot + Vector3(0, 1, 0) * kBend;
        ASSERT_GT(std::fabs(tip.x), 0.8f);   // sideways by sin 60 degrees
        const float side = tip.x < 0 ? std::min(left.x, right.x) : std::max(left.x, right.x);
        const float top = std::max({left.y, right.y, 1.0f});
        if (tip.x * mirror < 0) {
            EXPECT_NEAR(float(bent.x0), px(Vector3(side, 0, 0)), 3.0f);
            EXPECT_EQ(bent.x1, rest.x1);
        } else {
            EXPECT_NEAR(float(bent.x1 + 1), px(Vector3(side, 0, 0)), 3.0f);
            EXPECT_EQ(bent.x0, rest.x0);
        }
        EXPECT_NEAR(float(bent.y0), py(Vector3(0, top, 0)), 3.0f);
        EXPECT_EQ(bent.y1, rest.y1);   // the root rows do not move
        // The rest tip is empty now, the turned tip covered.
        EXPECT_FALSE(CoveredAt(int(cx), int(py(Vector3(0, 1.9f, 0)))));
        EXPECT_TRUE(CoveredAt(int(px(tip * 0.9f + pivot * 0.1f)), int(py(tip * 0.9f + pivot * 0.1f))));
        EXPECT_TRUE(CoveredAt(int(cx), int(py(Vector3(0, 0.5f, 0)))));
        EXPECT_NO_GL_ERRORS(*mpCtx);
    }

};

TEST_F(SkinnedCaptureTest, BentBySoftwareSkinningOnES11) { ExpectBentTip(false, Skinning::eCPU, "es1_cpu"); }
TEST_F(SkinnedCaptureTest, BentByTheGPUPaletteOnES20) { ExpectBentTip(true, Skinning::eGPUPalette, "es2_gpu"); }
TEST_F(SkinnedCaptureTest, BentBySoftwareSkinningOnES20) { ExpectBentTip(true, Skinning::eCPU, "es2_cpu"); }

}  // namespace
