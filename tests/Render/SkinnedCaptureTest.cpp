// A skinned strip posed by an animation, drawn headless with the engine's own
// effects: skinned on the CPU (ES 1.1 and 2.0) or by the GPU bone palette
// (ES 2.0). The strip stands on a root joint; an ".anm" turns its tip joint,
// and the captured tip moves sideways by as much as the pose says. The rest
// capture gives the pixel scale, so the check is geometric.
#include "Scene/ModuleFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "../../tools/MeshWriter.h"
#include "../Animation/AnmWriter.h"
#include "D3DTXWriter.h"
#include "Animation/AnimationManager.h"
#include "Animation/PlaybackController.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/Metrics.h"
#include "Render/GameRender.h"
#include "Effects/Q5EffectsManager.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "RenderFixture.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

using PC = PlaybackController;
constexpr float kHalfWidth = 0.25f;   // the strip: x in +-0.25, y from 0 to 2 in two rows of quads
const Quaternion kBend(Vector3(0, 0, 1), 1.04719755f);   // 60 degrees about the view axis

enum class Skinning { eGPUPalette, eCPU };

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;   // covered pixels, inclusive; y down
    bool Empty() const { return x1 < 0; }
};

class SkinnedCaptureTest : public ModuleFixture {
protected:
    void Start(bool gl2) {
        mbForcedAspect = RenderDevice::sbForceAspectRatio;
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        PropertySet set;
        ASSERT_TRUE(Save(set, "module_skeleton.prop"));
        // The engine's effect binaries, from the archive beside the programs.
        mpFileSys = std::make_unique<FileSysBase>();
        mpFolder = new DirectoryiPhone;
        mpFolder->Init(QV_BINARY_DIR, false, eFileType_ROM);
        mpFileSys->AddDirectory(mpFolder, true);
        mpFolder->OpenArchives();
        ObjCacheMgr::sServices.mResourceExists = [this](const String& name) {
            const std::string key = name.Lowered();
            if (mFiles.mFiles.count(key)) return true;
            if (!FileSysBase::pgFileSys || !FileSysBase::pgFileSys->ExistResource(name)) return false;
            FileInterface* f = FileSysBase::pgFileSys->OpenFile(name, eFileMode_Read, 0);
            if (!f) return false;
            std::string bytes(size_t(f->FileSize()), '\0');
            f->Read(bytes.data(), int(bytes.size()));
            FileSysBase::pgFileSys->CloseFile(f);
            mFiles.mFiles[key] = bytes;
            return true;
        };
        mpCtx = std::make_unique<RenderContext>(kW, kH, gl2);
        ASSERT_TRUE(mpCtx->Ok());
        ASSERT_EQ(mpCtx->IsOpenGL2(), gl2);
        ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
        Q5EffectsManager::SetEffectTechnique(0);
        RenderDevice::sbForceAspectRatio = false;
        Q5RenderPasses::Initialize();
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& l : mConsole.lines) std::fprintf(stderr, "console: %s\n", l.c_str());
        PC::TerminateAll();
        ModuleFixture::TearDown();
        PC::GarbageCollect();
        Q5RenderInstManager::FreeRenderHeap();
        Q5EffectsManager::Q5ReleaseEffectsSystem();
        // The pass sets as at start-up, for the tests that read them.
        for (Q5RenderPasses* set : {&Q5RenderPasses::smAllPasses, &Q5RenderPasses::smColorPasses,
                                    &Q5RenderPasses::smAfterEffectPasses, &Q5RenderPasses::smGlowPasses,
                                    &Q5RenderPasses::smShadowPasses})
            *set = Q5RenderPasses();
        mpCtx.reset();
        QVArchive::Shutdown();
        mpFileSys.reset();
        delete mpFolder;
        RenderDevice::sbForceAspectRatio = mbForcedAspect;
    }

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
    // A white 4 x 4 texture with its mip levels.
    void WriteTexture() {
        D3DTXWriter::Texture t;
        t.members.mName = "strip";
        t.members.mTextureDataFormats = Flags(0x400);
        const std::vector<uint8_t> white((16 + 4 + 1) * 2, 0xff);   // every level, so it samples complete
        t.pvr = D3DTXWriter::PVR(D3DTXWriter::k565, 4, 4, 2, 0, white);
        MetaStream out;
        ASSERT_TRUE(out.Open("strip.d3dtx", MetaStream::eMetaStream_Write));
        D3DTXWriter::Write(out, t);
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
    // One frame drawn and read back; the covered pixels' bounds.
    Box Capture(Scene* scene, const std::string& png) {
        ++Metrics::mFrameNum;
        PC::UpdatePlaybackControllers(1.0f / 30.0f, 1.0f / 30.0f);
        AnimationManager::UpdateAnimationManagers(-2);
        RenderDevice::ClearAll();
        Q5RenderInstManager::FreeRenderHeap();
        GameRender::RenderFX_NoAfterEffects(false);
        mPixels = RenderContext::ReadPixels(0, 0, kW, kH);
        scene->RenderEnd();
        RenderContext::SavePNG(png, kW, kH, mPixels);
        const auto bg = RenderContext::PixelAt(mPixels, kW, 0, 0);
        Box b;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Covered(x, y, bg)) {
                    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    bool Covered(int x, int y, const std::array<int, 4>& bg) const {
        const auto p = RenderContext::PixelAt(mPixels, kW, x, y);
        return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
    }
    bool CoveredAt(int x, int y) const { return Covered(x, y, RenderContext::PixelAt(mPixels, kW, 0, 0)); }

    void ExpectBentTip(bool gl2, Skinning skinning, const char* tag) {
        Start(gl2);
        WriteStrip("strip.d3dmesh", skinning);
        WriteTexture();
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

    static constexpr int kW = 320, kH = 240;
    std::unique_ptr<RenderContext> mpCtx;
    std::unique_ptr<FileSysBase> mpFileSys;
    DirectoryiPhone* mpFolder = nullptr;
    std::vector<unsigned char> mPixels;
    bool mbForcedAspect = true;
};

TEST_F(SkinnedCaptureTest, BentBySoftwareSkinningOnES11) { ExpectBentTip(false, Skinning::eCPU, "es1_cpu"); }
TEST_F(SkinnedCaptureTest, BentByTheGPUPaletteOnES20) { ExpectBentTip(true, Skinning::eGPUPalette, "es2_gpu"); }
TEST_F(SkinnedCaptureTest, BentBySoftwareSkinningOnES20) { ExpectBentTip(true, Skinning::eCPU, "es2_cpu"); }

}  // namespace
