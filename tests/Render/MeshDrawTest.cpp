// Mesh objects in a scene, drawn through recording effects: culling by the
// view camera, the depth pre-pass order, the blended set's local pre-pass,
// hidden textures, rigid meshes without a skeleton, meshes that load after
// they were set, and two scenes in one frame (only the first clears colour,
// depth is cleared between them).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/MeshWriter.h"
#include "../Scene/ModuleFixture.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "GLQuad.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/GameRender.h"
#include "Render/Q5RenderCullingManager.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderServices.h"
#include "Render/RenderObject_MeshDrawCache.h"
#include "Scene/AfterEffect.h"
#include "Scene/LightGroup.h"
#include "Scene/LightInstance.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

struct Draw {
    const Q5RenderInst* mpInst;
    int                 mPass;
    size_t              mGLCallsBefore;   // GL calls logged before the draw (with a recorder)
};
std::vector<Draw> gDraws;
GLCallRecorder* gRecorder = nullptr;

// An effect of one pass that records what it draws.
class DrawLog : public Q5Effect {
public:
    explicit DrawLog(Q5EffectType type) : Q5Effect(type) {}
    int  InternalGetNumPasses(int) override { return 1; }
    int  InternalBegin(int) override { return 1; }
    void InternalEnd() override {}
    void InternalBeginPass(unsigned) override {}
    void InternalEndPass() override {}
    bool InternalValidateTechnique(int) override { return true; }
    void InternalGetNeededParameters(Q5EffectParameters&) override {}
    void InternalDrawPrimitives(const Q5RenderInst& inst, int pass) override {
        gDraws.push_back({&inst, pass, gRecorder ? gRecorder->GetCalls().size() : 0});
    }
};

class MeshDrawTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        mView = GLQuad::MakeView(64, 64);
        ASSERT_TRUE(mView);
        Q5RenderStateBlock::Initialize();
        Q5RenderPasses::Initialize();
        gDraws.clear();
        // Every effect binary is a recording effect; main and pre-pass effects differ by type.
        GetRenderServices().mMesh.mIsOpenGL2 = [] { return true; };
        GetRenderServices().mMesh.mLoadEffect = [this](int type, uint32_t, uint32_t) {
            auto& b = mBinaries[type];
            if (!b) {
                b = std::make_unique<Q5EffectBinary>();
                mEffects[b.get()] = std::make_unique<DrawLog>(Q5EffectType(type));
            }
            return Handle<Q5EffectBinary>(b.get(), ("fx" + std::to_string(type) + ".q5fxb").c_str(), false);
        };
        GetRenderServices().mMesh.mGetVariance = [](const Handle<Q5EffectBinary>& h, unsigned long) { return h; };
        GetRenderServices().mMesh.mGetEffect = [this](const Handle<Q5EffectBinary>& h) -> Q5Effect* {
            auto it = mEffects.find(h.GetObject());
            return it == mEffects.end() ? nullptr : it->second.get();
        };
    }
    void TearDown() override {
        Q5RenderInstManager::smRenderHeap.ReleaseAll();   // start-up state for the tests that read it
        for (Scene* s : mOwnedScenes) s->GetRenderInstManager().Clear();
        ModuleFixture::TearDown();
        GetRenderServices().mMesh = D3DMesh::Services();
        for (Q5RenderPasses* set : {&Q5RenderPasses::smAllPasses, &Q5RenderPasses::smColorPasses,
                                    &Q5RenderPasses::smAfterEffectPasses, &Q5RenderPasses::smGlowPasses,
                                    &Q5RenderPasses::smShadowPasses})
            *set = Q5RenderPasses();
        mView.reset();
    }

    // A 1 x 1 square facing the camera, one set; alpha mode and flags as given.
    void WriteSquare(const char* name, int alphaMode = 0, bool rigid = false, int boneMatrix = -1,
                     const char* texture = "square.d3dtx", bool deformable = false) {
        MeshWriter::Mesh m;
        m.members.mName = name;
        m.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        m.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        m.uv0 = {0, 1, 1, 1, 1, 0, 0, 0};
        m.indices = {0, 2, 1, 0, 3, 2};
        D3DMesh::TriangleSet& set = MeshWriter::AddSet(m, 0, 2);
        set.mAlphaMode = alphaMode;
        set.mBoneMatrixIndex = boneMatrix;
        if (texture) {
            m.members.mDiffuseTextureNames.Push_Back(String(texture));
            set.mDiffuseTextureIndex = 0;
        }
        if (rigid) m.members.mFlags.Set(D3DMesh::eRigidBonePalette);
        m.members.mbDeformable = deformable;
        MeshWriter::SetBounds(m);
        MetaStream out;
        ASSERT_TRUE(out.Open(name, MetaStream::eMetaStream_Write));
        MeshWriter::Write(out, m);
        ASSERT_TRUE(out.Close());
    }
    // An agent drawing the mesh at the position, with any further keys.
    Agent* Prop(Scene* scene, const std::string& name, const char* mesh, const Vector3& pos,
                const std::function<void(PropertySet&)>& keys = nullptr) {
        Handle<PropertySet> cls = ClassSet(String(name + std::to_string(mSets++) + ".prop"), {"module_renderable.prop"});
        cls->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)));
        if (keys) keys(*cls.GetObject());
        return scene->CreateAgent(name.c_str(), cls, pos, Quaternion::kIdentity, false);
    }
    static RenderObject_Mesh* MeshOf(Agent* a) {
        return a->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
    }
    static Q5RenderPasses Passes(std::initializer_list<int> list) {
        Q5RenderPasses p;
        for (int i : list) p.SetPass(RenderPass(i));
        return p;
    }
    // Collects the scene for its view camera with default culling.
    static void Collect(Scene* s, const Q5RenderPasses& passes) {
        s->Render(s->GetViewCamera(), Q5RenderCullingManager::GetCullingMode(eCullingMode_Default), passes);
    }
    static std::vector<Q5RenderInst*> Sorted(Scene* s, int pass) {
        Q5RenderInstManager& m = s->GetRenderInstManager();
        Q5RenderInst* const* a = m.GetSorted(RenderPass(pass));
        return a ? std::vector<Q5RenderInst*>(a, a + m.GetCount(RenderPass(pass))) : std::vector<Q5RenderInst*>();
    }

    std::unique_ptr<EAGLView> mView;
    std::map<int, std::unique_ptr<Q5EffectBinary>> mBinaries;
    std::map<const Q5EffectBinary*, std::unique_ptr<Q5Effect>> mEffects;
};

TEST_F(MeshDrawTest, OnlyObjectsInTheViewAddInstancesAndDraws) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("cull");
    Agent* front = Prop(s, "front", "square.d3dmesh", Vector3(0, 0, 5));
    Prop(s, "behind", "square.d3dmesh", Vector3(0, 0, -5));
    Prop(s, "aside", "square.d3dmesh", Vector3(50, 0, 5));
    Agent* uncull = Prop(s, "uncull", "square.d3dmesh", Vector3(0, 0, -6),
                         [](PropertySet& p) { p.SetKeyValue(Symbol("Render Cull"), false); });
    Collect(s, Passes({0, 1, 5}));
    const std::vector<Q5RenderInst*> opaque = Sorted(s, 1);
    ASSERT_EQ(opaque.size(), 2u);
    std::set<RenderObjectInterface*> drawn = {opaque[0]->mpRenderObject, opaque[1]->mpRenderObject};
    EXPECT_EQ(drawn, (std::set<RenderObjectInterface*>{MeshOf(front), MeshOf(uncull)}));
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(5)), 0);
    s->GetRenderInstManager().ExecutePasses(Passes({0, 1, 5}));
    EXPECT_EQ(gDraws.size(), 2u);
    // The draw covers the set's two triangles with the mesh's buffers.
    ASSERT_FALSE(gDraws.empty());
    const Q5RenderInst& inst = *gDraws[0].mpInst;
    ASSERT_TRUE(inst.mpDrawCalls);
    EXPECT_EQ(inst.mpDrawCalls->mNumPrimitives, 2);
    EXPECT_EQ(inst.mpDrawCalls->mpNext, nullptr);
    EXPECT_EQ(inst.GetVertexCount(), 4);
    EXPECT_NE(inst.mpIndexBuffer, nullptr);
    EXPECT_NE(inst.mpInterfaces[eEffectInterface_Matrices], nullptr);
    EXPECT_NE(inst.mpInterfaces[eEffectInterface_Material], nullptr);
    EXPECT_NE(inst.mpInterfaces[eEffectInterface_Textures], nullptr);
}

TEST_F(MeshDrawTest, DepthOnlyObjectsGoToThePrePassNearestFirst) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("prez");
    auto depthOnly = [](PropertySet& p) { p.SetKeyValue(Symbol("Render Color Write"), false); };
    Agent* far = Prop(s, "far", "square.d3dmesh", Vector3(0, 0, 9), depthOnly);
    Agent* near = Prop(s, "near", "square.d3dmesh", Vector3(0, 0, 3), depthOnly);
    Agent* mid = Prop(s, "mid", "square.d3dmesh", Vector3(0, 0, 6), depthOnly);
    Collect(s, Passes({0, 1, 5}));
    const std::vector<Q5RenderInst*> pre = Sorted(s, 0);
    ASSERT_EQ(pre.size(), 3u);
    EXPECT_EQ(pre[0]->mpRenderObject, MeshOf(near));
    EXPECT_EQ(pre[1]->mpRenderObject, MeshOf(mid));
    EXPECT_EQ(pre[2]->mpRenderObject, MeshOf(far));
    EXPECT_LT(pre[0]->mDepth, pre[1]->mDepth);
    // Without colour writes nothing else is queued.
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(1)), 0);
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(5)), 0);
}

TEST_F(MeshDrawTest, BlendedSetWithLocalPrePassQueuesDepthThenColourInTheBlendedList) {
    WriteSquare("glass.d3dmesh", 1);   // alpha blended
    WriteSquare("cutout.d3dmesh", 3);  // alpha test: opaque unless forced
    Scene* s = SceneNamed("alpha");
    Agent* glass = Prop(s, "glass", "glass.d3dmesh", Vector3(0, 0, 4),
                        [](PropertySet& p) { p.SetKeyValue(Symbol("Render 3D Alpha"), true); });
    Prop(s, "cutout", "cutout.d3dmesh", Vector3(0, 0, 5));
    Prop(s, "forced", "cutout.d3dmesh", Vector3(0, 0, 6),
         [](PropertySet& p) { p.SetKeyValue(Symbol("Render Force As Alpha"), true); });
    Collect(s, Passes({0, 1, 5}));
    const std::vector<Q5RenderInst*> blended = Sorted(s, 5);
    ASSERT_EQ(blended.size(), 3u);
    EXPECT_EQ(blended[0]->mpRenderObject, MeshOf(glass));
    EXPECT_EQ(blended[1]->mpRenderObject, MeshOf(glass));
    EXPECT_EQ(blended[0]->mpEffect->GetEffectType(), eEffect_ScenePreZ);
    EXPECT_EQ(blended[1]->mpEffect->GetEffectType(), eEffect_NormalMap3Lights);
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(1)), 1);   // the alpha-tested cutout
}

// With depth of field on, a set queues its depth-of-field copy whichever of the
// two depth-of-field passes is asked for: opaque sets into 3, blended ones into 7.
TEST_F(MeshDrawTest, DepthOfFieldCopiesGoToTheirListWhenEitherDepthOfFieldPassIsAsked) {
    WriteSquare("square.d3dmesh");
    WriteSquare("glass.d3dmesh", 1);
    Scene* s = SceneNamed("dof");
    RenderObject_Mesh* opaque = MeshOf(Prop(s, "o", "square.d3dmesh", Vector3(-1, 0, 5)));
    RenderObject_Mesh* glass = MeshOf(Prop(s, "g", "glass.d3dmesh", Vector3(1, 0, 5), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Render Depth Write Alpha"), true);
    }));
    for (RenderObject_Mesh* m : {opaque, glass}) {
        ASSERT_TRUE(m->PrepareToDraw());
        D3DMesh::TriangleSet& set = m->mpMesh->mTriangleSets[0];
        set.mhEffects[3] = set.mhEffects[7] = set.mhEffects[1];
    }
    ASSERT_TRUE(s->GetViewCamera());
    s->GetViewCamera()->SetDOFEnabled(true);
    Collect(s, Passes({3}));
    const std::vector<Q5RenderInst*> three = Sorted(s, 3);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0]->mpRenderObject, opaque);
    ASSERT_EQ(s->GetRenderInstManager().GetCount(RenderPass(7)), 1);
    EXPECT_EQ(s->GetRenderInstManager().GetPassList(RenderPass(7))->mpRenderObject, glass);
}

TEST_F(MeshDrawTest, HiddenTextureRemovesItsSetAndAnUnknownOverrideChangesNothing) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("hide");
    Agent* a = Prop(s, "a", "square.d3dmesh", Vector3(0, 0, 5));
    RenderObject_Mesh* mesh = MeshOf(a);
    ASSERT_TRUE(mesh->PrepareToDraw());
    Map<String, String> overrides;
    overrides[String("square.d3dtx")] = String("nothing_like_it.d3dtx");
    mesh->SetTextureOverrides(overrides);
    ASSERT_EQ(mesh->mTextureInstances.GetSize(), 1);
    EXPECT_FALSE(mesh->mTextureInstances[0].mbTextureHidden);
    Collect(s, Passes({1}));
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(1)), 1);
    s->GetRenderInstManager().Clear();
    overrides[String("square.d3dtx")] = String();
    mesh->SetTextureOverrides(overrides);
    EXPECT_TRUE(mesh->mTextureInstances[0].mbTextureHidden);
    Collect(s, Passes({0, 1, 5}));
    for (int p = 0; p < 17; ++p) EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(p)), 0) << p;
}

// Sets drawn with the same textures and transform share one textures record
// in a frame; a set whose values differ, or the same set after the arena was
// emptied and its transform changed, gets a record of its own values.
TEST_F(MeshDrawTest, SetsShareATexturesRecordOnlyWhileItsValuesAreTheirs) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("share");
    RenderObject_Mesh* objs[3];
    for (int i = 0; i < 3; ++i) {
        objs[i] = MeshOf(Prop(s, "p" + std::to_string(i), "square.d3dmesh", Vector3(float(i) - 1.0f, 0, 5)));
        ASSERT_TRUE(objs[i]->PrepareToDraw());
    }
    objs[2]->mTextureInstances[0].mUVOffset = Vector2(0.25f, 0.0f);
    auto textures = [&](int frame) {
        std::map<RenderObjectInterface*, const Q5EffectTexturesInterface*> of;
        for (Q5RenderInst* inst = s->GetRenderInstManager().GetPassList(RenderPass(1)); inst; inst = inst->mpNext)
            of[inst->mpRenderObject] =
                static_cast<const Q5EffectTexturesInterface*>(inst->mpInterfaces[eEffectInterface_Textures]);
        EXPECT_EQ(of.size(), 3u) << "frame " << frame;
        return of;
    };
    Collect(s, Passes({1}));
    auto first = textures(0);
    ASSERT_TRUE(first[objs[0]] && first[objs[1]] && first[objs[2]]);
    EXPECT_EQ(first[objs[0]], first[objs[1]]);
    EXPECT_NE(first[objs[2]], first[objs[0]]);
    EXPECT_EQ(first[objs[2]]->mOffset.x, 0.25f);
    EXPECT_EQ(first[objs[0]]->mOffset.x, 0.0f);

    s->GetRenderInstManager().Clear();
    Q5RenderInstManager::FreeRenderHeap();
    objs[1]->mTextureInstances[0].mUVOffset = Vector2(0.5f, 0.0f);
    Collect(s, Passes({1}));
    auto second = textures(1);
    ASSERT_TRUE(second[objs[0]] && second[objs[1]] && second[objs[2]]);
    EXPECT_EQ(second[objs[0]]->mOffset.x, 0.0f);
    EXPECT_EQ(second[objs[1]]->mOffset.x, 0.5f);
    EXPECT_EQ(second[objs[2]]->mOffset.x, 0.25f);
    EXPECT_NE(second[objs[0]]->GetHash(), second[objs[1]]->GetHash());
}

TEST_F(MeshDrawTest, RigidMeshWithoutSkeletonDrawsAtItsAgentNotAtOldBones) {
    WriteSquare("rigid.d3dmesh", 0, true, 3);
    WriteSquare("badslot.d3dmesh", 0, true, 100000);
    Scene* s = SceneNamed("rigid");
    Agent* a = Prop(s, "a", "rigid.d3dmesh", Vector3(0, 0, 5));
    Prop(s, "b", "badslot.d3dmesh", Vector3(0, 0, 5));
    // Bones another mesh left behind.
    for (Matrix4& m : RenderObject_Mesh::sBoneMatrices) {
        m.Identity();
        m.m[3][0] = 40.0f;
    }
    Collect(s, Passes({1}));
    const std::vector<Q5RenderInst*> opaque = Sorted(s, 1);
    ASSERT_EQ(opaque.size(), 2u);
    for (Q5RenderInst* inst : opaque) {
        auto* m = static_cast<Q5EffectMatricesInterface*>(inst->mpInterfaces[eEffectInterface_Matrices]);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->mWorld.m[3][0], 0.0f);
        EXPECT_FLOAT_EQ(m->mWorld.m[3][2], 5.0f);
    }
    EXPECT_EQ(MeshOf(a)->mTriangleSetInstances.size(), 1u);
}

TEST_F(MeshDrawTest, MeshThatLoadsAfterItWasSetGetsItsInstancesBeforeDrawing) {
    Scene* s = SceneNamed("late");
    Agent* a = Prop(s, "a", "late.d3dmesh", Vector3(0, 0, 5));   // no such file yet
    RenderObject_Mesh* mesh = MeshOf(a);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->mTriangleSetInstances.empty());
    Collect(s, Passes({1}));
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(1)), 0);
    // The mesh turns up under the same handle, so the key never sets it again.
    WriteSquare("late.d3dmesh");
    HandleObjectInfo* info = mesh->mhD3DMesh.GetHandleObjectInfo();
    ASSERT_NE(info, nullptr);
    info->mFlags &= ~HandleObjectInfo::eLoadFailed;
    info->mFlags |= HandleObjectInfo::eReloadPending;
    s->GetRenderInstManager().Clear();
    Collect(s, Passes({1}));
    ASSERT_NE(mesh->mhD3DMesh.GetObject(), nullptr);
    EXPECT_EQ(mesh->mTriangleSetInstances.size(), 1u);
    EXPECT_EQ(mesh->mTextureInstances.GetSize(), 1);
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(1)), 1);
}

TEST_F(MeshDrawTest, TwoScenesBothDrawOnlyTheFirstClearsColourAndDepthIsClearedBetween) {
    WriteSquare("square.d3dmesh");
    Scene* first = SceneNamed("first", 10);
    Scene* second = SceneNamed("second", 0);
    Prop(first, "a", "square.d3dmesh", Vector3(0, 0, 3));
    Prop(second, "b", "square.d3dmesh", Vector3(0, 0, 8));
    Scene* tint = SceneNamed("fx_overlayColorTintRed", 5);
    Prop(tint, "c", "square.d3dmesh", Vector3(0, 0, 4));
    ASSERT_FALSE(RenderDevice::mbInScene);
    GLCallRecorder recorder;
    gRecorder = &recorder;
    RenderDevice::ClearAll();
    recorder.Clear();
    GameRender::RenderFX_NoAfterEffects(false);
    gRecorder = nullptr;
    // Both scenes draw; the overlay scene collected but was not drawn.
    ASSERT_EQ(gDraws.size(), 2u);
    EXPECT_EQ(tint->GetRenderInstManager().GetCount(RenderPass(1)), 1);
    const std::vector<GLCallRecorder::Call>& calls = recorder.GetCalls();
    auto clearsBetween = [&](size_t from, size_t to, unsigned bit) {
        int n = 0;
        for (size_t i = from; i < to && i < calls.size(); ++i)
            if (calls[i].mName == "glClear" && (unsigned(calls[i].mArgs[0]) & bit)) ++n;
        return n;
    };
    EXPECT_EQ(clearsBetween(gDraws[0].mGLCallsBefore, gDraws[1].mGLCallsBefore, GL_DEPTH_BUFFER_BIT), 1);
    // One colour clear in the frame (the first bucket's, sent when its target binds), none for the second.
    EXPECT_EQ(clearsBetween(0, calls.size(), GL_COLOR_BUFFER_BIT), 1);
    EXPECT_EQ(clearsBetween(gDraws[1].mGLCallsBefore, calls.size(), GL_COLOR_BUFFER_BIT), 0);
    EXPECT_EQ(clearsBetween(gDraws[1].mGLCallsBefore, calls.size(), GL_DEPTH_BUFFER_BIT), 1);
}

}  // namespace

namespace {

// On a portrait window an object just inside the picture's side edge is drawn.
TEST_F(MeshDrawTest, PortraitWindowKeepsObjectsAtTheSideEdges) {
    WriteSquare("square.d3dmesh");
    SetDeviceRect(CRect{0, 0, 320, 640});
    Camera::ResetAllCamerasFOV();
    Scene* s = SceneNamed("portrait");
    Ptr<Camera> camera = s->GetViewCamera();
    ASSERT_TRUE(camera);
    // The point at 99.5% of the picture's width, 10 units ahead, found on the camera's own projection.
    float lo = 0.0f, hi = 20.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const Vector3 v = camera->WorldPosToViewportPos(Vector3(mid, 0, 10));
        (std::abs(v.x - 0.5f) < 0.495f ? lo : hi) = mid;
    }
    for (float x : {lo, -lo}) {
        Prop(s, x > 0 ? "edge+" : "edge-", "square.d3dmesh", Vector3(x, 0, 10),
             [](PropertySet& p) { p.SetKeyValue(Symbol("Render Global Scale"), 0.001f); });
    }
    Collect(s, Passes({1}));
    EXPECT_EQ(s->GetRenderInstManager().GetCount(RenderPass(1)), 2);
}

}  // namespace

namespace {

// The selection marker: drawn around a selectable agent's extents in front of
// the camera, not when a corner is behind it, and asking never attaches an
// after-effect object to an agent without one.
TEST_F(MeshDrawTest, SelectionBoxDrawsOnlyForSelectableAgentsWhollyInFront) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("select");
    std::vector<std::array<int, 4>> circles;
    GetRenderServices().mMeshObject.mDrawAlphaCircle = [&](int x, int y, int w, int h) { circles.push_back({x, y, w, h}); };
    auto selectable = [](const Vector3& lo, const Vector3& hi) {
        return [lo, hi](PropertySet& p) {
            p.AddParent(Handle<PropertySet>("module_after_effect.prop"), false);
            p.SetKeyValue(Symbol("Selectable"), true);
            p.SetKeyValue(Symbol("Extents Min"), lo);
            p.SetKeyValue(Symbol("Extents Max"), hi);
        };
    };
    RenderDevice::SetCurrentViewport(0, 0, 640, 480, 0.0f, 1.0f);
    Agent* front = Prop(s, "front", "square.d3dmesh", Vector3(0, 0, 5), selectable(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    Agent* across = Prop(s, "across", "square.d3dmesh", Vector3(0, 0, 0.5f), selectable(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    Agent* plain = Prop(s, "plain", "square.d3dmesh", Vector3(0, 0, 5), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Extents Min"), Vector3(-1, -1, -1));
        p.SetKeyValue(Symbol("Extents Max"), Vector3(1, 1, 1));
    });
    EXPECT_TRUE(MeshOf(front)->RenderSelectionBox());
    ASSERT_EQ(circles.size(), 1u);
    // Centred in the viewport, wider than tall by the window's shape at most.
    EXPECT_NEAR(circles[0][0] + circles[0][2] / 2, 320, 2);
    EXPECT_NEAR(circles[0][1] + circles[0][3] / 2, 240, 2);
    EXPECT_GT(circles[0][2], 0);
    EXPECT_FALSE(MeshOf(across)->RenderSelectionBox());
    EXPECT_FALSE(MeshOf(plain)->RenderSelectionBox());
    EXPECT_EQ(circles.size(), 1u);
    EXPECT_EQ(plain->GetNode()->GetObjData<AfterEffect>(Symbol::EmptySymbol, false), nullptr);
    GetRenderServices().mMeshObject = RenderObject_Mesh::Services();
}

}  // namespace

namespace {

TEST_F(MeshDrawTest, KeysOfTheMeshObject) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("keys");
    Agent* a = Prop(s, "a", "square.d3dmesh", Vector3(0, 0, 5));
    RenderObject_Mesh* mesh = MeshOf(a);
    PropertySet* props = a->GetPropertySet();
    ASSERT_TRUE(mesh->PrepareToDraw());
    // The same mesh again changes nothing, not even the prepared state.
    Handle<D3DMesh> same = mesh->mhD3DMesh;
    mesh->SetMesh(same);
    EXPECT_TRUE(mesh->IsPreparedToDraw());
    // Constant alpha: a negative value turns it off and stores -1.
    const struct { float set; bool on; float stored; } alphas[] = {{0.5f, true, 0.5f}, {-0.5f, false, -1.0f}, {1.0f, true, 1.0f}};
    for (const auto& c : alphas) {
        props->SetKeyValue(Symbol("Render Constant Alpha"), c.set);
        props->CallAllCallbacks(mesh);
        EXPECT_EQ(mesh->mbConstantAlpha, c.on) << c.set;
        EXPECT_EQ(mesh->mAlphaStreamValue, c.stored) << c.set;
    }
    // Forcing blended passes also turns depth writes on.
    mesh->SetZWrite(false);
    mesh->SetForceAsAlpha(true);
    EXPECT_TRUE(mesh->mbZWrite);
    EXPECT_TRUE(mesh->GetForceAsAlphaPass());
    // Sharing a skeleton follows the name.
    props->SetKeyValue(Symbol("Render Share Skeleton With Agent"), String("other"));
    props->CallAllCallbacks(mesh);
    EXPECT_TRUE(mesh->mbShareSkeleton);
    props->SetKeyValue(Symbol("Render Share Skeleton With Agent"), String());
    props->CallAllCallbacks(mesh);
    EXPECT_FALSE(mesh->mbShareSkeleton);
}

// A cartoon set's silhouette size follows the camera's pixel scale at the set's
// centre in the world; a set without cartoon rendering keeps the size it has.
TEST_F(MeshDrawTest, CartoonSetTakesItsSilhouetteSizeFromThePixelScaleAtItsCentre) {
    WriteSquare("square.d3dmesh");
    WriteSquare("plain.d3dmesh");
    Scene* s = SceneNamed("toon");
    Agent* a = Prop(s, "a", "square.d3dmesh", Vector3(1, 0, 5));
    RenderObject_Mesh* toon = MeshOf(a);
    RenderObject_Mesh* plain = MeshOf(Prop(s, "b", "plain.d3dmesh", Vector3(-1, 0, 5)));
    ASSERT_TRUE(toon->PrepareToDraw());
    ASSERT_TRUE(plain->PrepareToDraw());
    D3DMesh::TriangleSet& set = toon->mpMesh->mTriangleSets[0];
    set.mbToonRendering = true;
    plain->mTriangleSetInstances[0].mSilhouetteSize = 0.25f;
    Collect(s, Passes({0, 1, 5}));
    Camera* camera = s->GetViewCamera();
    ASSERT_TRUE(camera);
    const Vector3 at = set.mBoundingBox.Center() + a->GetNode()->GetWorldPosition();
    // Outline size 3 counts half; the z-constant sizes 5 and 2 bound the pixel scale.
    const float expected = 1.0f - 1.5f * (camera->GetPixelScale(at, 5.0f, 2.0f) * 5.0f * 0.006f);
    EXPECT_FLOAT_EQ(toon->mTriangleSetInstances[0].mSilhouetteSize, expected);
    EXPECT_NE(expected, 0.0f);
    EXPECT_EQ(plain->mTriangleSetInstances[0].mSilhouetteSize, 0.25f);
}

// Seen through its material interface, a mesh object always reports one set of
// lights for the whole object, and before it has a mesh it answers zeros.
TEST_F(MeshDrawTest, MeshObjectAnswersItsMaterialInterfaceAsOneLitWhole) {
    RenderObject_Mesh bare(nullptr);
    ShaderParams& sp = bare;
    EXPECT_TRUE(sp.GetSimpleLighting());
    EXPECT_EQ(sp.GetLightGroupName(), Symbol());
    EXPECT_EQ(sp.GetLightGroupRaius(), 0.0f);
    const Vector3 c = sp.GetLightGroupPosition();
    EXPECT_EQ(c.x * c.x + c.y * c.y + c.z * c.z, 0.0f);
    const Color ambient = sp.GetAmbientColor();
    EXPECT_EQ(ambient.r + ambient.g + ambient.b, 0.0f);
    EXPECT_EQ(ambient.a, 1.0f);
    // The object's own shadow switches act through passes, not through these answers.
    bare.SetReceiveShadow(false);
    EXPECT_TRUE(sp.GetReceiveShadows());
    EXPECT_EQ(sp.GetDynamicShadowsIntensity(), 1.0f);

    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("whole");
    RenderObject_Mesh* mesh = MeshOf(Prop(s, "a", "square.d3dmesh", Vector3(0, 0, 5)));
    ASSERT_TRUE(mesh->PrepareToDraw());
    ASSERT_FALSE(mesh->mpMesh->mbSimpleLights);
    EXPECT_TRUE(static_cast<ShaderParams&>(*mesh).GetSimpleLighting());
}

TEST_F(MeshDrawTest, LightingGroupsThatASimpleLightsMeshCannotShareAreReported) {
    WriteSquare("square.d3dmesh");
    Scene* s = SceneNamed("groups");
    Agent* a = Prop(s, "a", "square.d3dmesh", Vector3(0, 0, 5));
    RenderObject_Mesh* mesh = MeshOf(a);
    ASSERT_TRUE(mesh->PrepareToDraw());
    Map<Symbol, Symbol> groups;
    groups[Symbol("square.d3dtx")] = Symbol("hall");
    mesh->SetLightingGroups(groups);
    EXPECT_EQ(mesh->mLightGroupName, Symbol("hall"));
    EXPECT_EQ(mesh->mTextureInstances[0].mLightGroup, Symbol("hall"));
    EXPECT_FALSE(Logged("won't work with simple lights"));
    // One set of lights for the whole object: a texture in another group cannot be lit.
    mesh->mpMesh->mbSimpleLights = true;
    Map<Symbol, Symbol> none;
    none[Symbol("unrelated.d3dtx")] = Symbol("yard");
    mesh->SetLightingGroups(none);
    EXPECT_EQ(mesh->mTextureInstances[0].mLightGroup, Symbol("default"));
    EXPECT_TRUE(Logged("won't work with simple lights"));
    EXPECT_EQ(mesh->mLightGroupName, Symbol("yard"));
}

// ---- Instances kept from frame to frame

// What an effect is given for one draw: the uniforms and textures its
// parameters take (those whose interfaces the pass has not seen), the states
// and the geometry.
struct Upload {
    int                mParam;
    std::vector<float> mValues;
    const Q5Texture*   mpTexture;
    bool operator==(const Upload&) const = default;
};
struct Seen {
    const RenderObjectInterface* mpObject;
    int                          mPass, mType, mVertexCount, mPrimitives;
    std::array<uint32_t, 3>      mStates;
    std::vector<Upload>          mUploads;
    unsigned long                mVariance;   // of the effect variant that drew
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> gSeen;
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "\n  object " << s.mpObject << " pass " << s.mPass << " type " << s.mType << " variance " << std::hex
        << s.mVariance << " states " << s.mStates[0] << ' ' << s.mStates[1] << ' ' << s.mStates[2] << std::dec;
    for (const Upload& u : s.mUploads) {
        *os << "\n    p" << u.mParam;
        if (u.mpTexture) *os << " texture " << u.mpTexture;
        for (float v : u.mValues) *os << ' ' << v;
    }
}

class UniformLog : public DrawLog {
public:
    UniformLog(Q5EffectType type, unsigned long variance) : DrawLog(type), mVariance(variance) {}
    void InternalGetNeededParameters(Q5EffectParameters& out) override {
        for (EffectParameters p : {eFXParam_sWorldViewProjectionMatrix, eFXParam_sLight0Color, eFXParam_sLight0Position,
                                   eFXParam_sLight0Params, eFXParam_sLightDirColor, eFXParam_sLightDirDirection,
                                   eFXParam_sAmbientLightColor, eFXParam_sDiffuseMap, eFXParam_sTextureMatrix,
                                   eFXParam_sMaterialDiffuseColor, eFXParam_sFogColor,
                                   eFXParam_sDimSelectionIntensity})
            out.SetParameter(p);
    }
    bool InternalSetFXConstScalar(EffectParameters p, float v) override { return Log(p, 1, &v); }
    bool InternalSetFXConstVector(EffectParameters p, const float* v) override { return Log(p, 4, v); }
    bool InternalSetFXConstVectorArray(EffectParameters p, unsigned n, const float* v) override {
        return Log(p, int(4 * n), v);
    }
    bool InternalSetFXConstMatrix(EffectParameters p, const float* m) override { return Log(p, 16, m); }
    bool InternalSetFXConstTexture(EffectParameters p, Q5Texture* t) override {
        if (!mNeededParameters.TestParameter(p)) return false;
        mUploads.push_back({int(p), {}, t});
        return true;
    }
    void InternalDrawPrimitives(const Q5RenderInst& inst, int pass) override {
        mUploads.clear();
        SetPrarametersForRendering(inst);
        const uint32_t* s = inst.mRenderState.mData;
        gSeen.push_back({inst.mpRenderObject, pass, int(GetEffectType()), inst.GetVertexCount(),
                         inst.mpDrawCalls ? inst.mpDrawCalls->mNumPrimitives : 0, {s[0], s[1], s[2]}, mUploads,
                         mVariance});
        DrawLog::InternalDrawPrimitives(inst, pass);
    }

private:
    bool Log(EffectParameters p, int n, const float* v) {
        if (!mNeededParameters.TestParameter(p)) return false;
        mUploads.push_back({int(p), std::vector<float>(v, v + n), nullptr});
        return true;
    }
    std::vector<Upload> mUploads;
    unsigned long       mVariance;
};

// A lit scene of textured squares whose effects, one per variance, log their
// uploads; each frame is drawn whole (collected, sorted, executed, the arena
// emptied).
class KeptInstancesTest : public MeshDrawTest {
protected:
    void SetUp() override {
        MeshDrawTest::SetUp();
        Q5EffectParameters::Initialize();
        // Each variance of an effect is an effect of its own (a kept instance
        // drawing with a stale variant shows); while mbVariantsMissing only the
        // base effects load.
        auto binary = [this](int type, unsigned long variance) {
            std::unique_ptr<Q5EffectBinary>& b = mVariants[{type, variance}];
            if (!b) {
                b = std::make_unique<Q5EffectBinary>();
                auto effect = std::make_unique<UniformLog>(Q5EffectType(type), variance);
                effect->Initialize();
                mEffects[b.get()] = std::move(effect);
                mTypeOf[b.get()] = type;
            }
            const std::string name = "fx" + std::to_string(type) + "_" + std::to_string(variance) + ".q5fxb";
            return Handle<Q5EffectBinary>(b.get(), name.c_str(), false);
        };
        GetRenderServices().mMesh.mLoadEffect = [binary](int type, uint32_t, uint32_t) { return binary(type, 0); };
        GetRenderServices().mMesh.mGetVariance = [this, binary](const Handle<Q5EffectBinary>& h,
                                                                unsigned long variance) {
            auto it = mTypeOf.find(h.GetObject());
            if (it == mTypeOf.end() || mbVariantsMissing) return Handle<Q5EffectBinary>();
            return binary(it->second, variance);
        };
        mDim = Q5AfterEffectManager::mDimSelectionAmount;
        WriteSquare("square.d3dmesh");
        WriteSquare("other.d3dmesh", 2, false, -1, "other.d3dtx");
        WriteSquare("blended.d3dmesh", RenderDevice::kBlendAlpha);
        WriteSquare("lightmapped.d3dmesh");
        mTextures[0].mGLTexture = 7;
        mTextures[1].mGLTexture = 8;
        Build("kept");
    }
    void TearDown() override {
        Q5AfterEffectManager::mDimSelectionAmount = mDim;
        MeshDrawTest::TearDown();
    }
    // The scene of that name: a lamp, a sun and three squares side by side in view.
    void Build(const std::string& name) {
        mScene = SceneNamed(name);
        mScene->SetAmbientColor(Color(0.1f, 0.1f, 0.1f, 1.0f));
        mLamp = Lamp(name + "_lamp", LightType::ePointLight, Vector3(0, 2, 4));
        mSun = Lamp(name + "_sun", LightType::eDirectional, Vector3(0, 10, 0));
        mProps.clear();
        for (int i = 0; i < 3; ++i)
            mProps.push_back(Prop(mScene, name + "_p" + std::to_string(i), "square.d3dmesh", Vector3(float(i) - 1.0f, 0, 5)));
        for (Agent* a : mProps) {
            ASSERT_TRUE(MeshOf(a)->PrepareToDraw());
            MeshOf(a)->mTextureInstances[0].mhDrawnTexture = Texture(0);
        }
        mPasses = Passes({0, 1, 5});
    }
    Agent* Lamp(const std::string& name, int type, const Vector3& at) {
        Handle<PropertySet> cls = ClassSet(String(name + "_class.prop"), {"module_light.prop"});
        LightType t;
        t.mLightType = type;
        cls->SetKeyValue(Symbol("Light Type"), t);
        cls->SetKeyValue(Symbol("Light Turned On"), true);
        cls->SetKeyValue(Symbol("Light Color"), Color(1.0f, 0.8f, 0.6f, 1.0f));
        cls->SetKeyValue(Symbol("Light Intensity"), 1.0f);
        cls->SetKeyValue(Symbol("Light Dimmer"), 1.0f);
        cls->SetKeyValue(Symbol("Light Max Distance"), 20.0f);
        cls->SetKeyValue(Symbol("Light Min Distance"), 0.0f);
        Set<String> groups;
        groups.insert("default");
        cls->SetKeyValue(Symbol("Light Groups"), groups);
        return mScene->CreateAgent(name.c_str(), cls, at, Quaternion::kIdentity, false);
    }
    static LightInstance* LightOf(Agent* a) {
        return a->GetNode()->GetObjData<LightInstance>(Symbol::EmptySymbol, false);
    }
    // One whole frame as the game loop ends it: the light groups' periodic
    // update, the scene collected and drawn, its lists cleared, the arena emptied.
    std::vector<Seen> Frame() {
        const auto& groups = mScene->GetLightGroups();
        for (LightGroup* g = groups.head(); g; g = groups.next(g)) g->PeriodicCall();
        gSeen.clear();
        Collect(mScene, mPasses);
        mScene->GetRenderInstManager().ExecutePasses(mPasses);
        mScene->GetRenderInstManager().Clear();
        Q5RenderInstManager::FreeRenderHeap();
        return gSeen;
    }
    // The agent's key set as a game sets it: its callbacks run at the next update.
    template <class T>
    static void SetKey(Agent* a, const char* key, const T& value) {
        a->GetPropertySet()->SetKeyValue(Symbol(key), value);
        PropertySet::UpdatePropertyChanges();
    }
    // Every square draws the mesh from now on, with the first texture.
    void DrawMesh(const char* name) {
        for (Agent* a : mProps) {
            SetKey(a, "D3D Mesh", Handle<D3DMesh>(String(name)));
            ASSERT_EQ(MeshOf(a)->mhD3DMesh, Handle<D3DMesh>(String(name)));
            ASSERT_TRUE(MeshOf(a)->PrepareToDraw());
            MeshOf(a)->mTextureInstances[0].mhDrawnTexture = Texture(0);
        }
    }
    // Every square draws one blended set after its own depth pre-pass.
    void DrawBlendedWithPrePass() {
        DrawMesh("blended.d3dmesh");
        for (Agent* a : mProps) {
            MeshOf(a)->Set3DAlpha(true);
            ASSERT_TRUE(MeshOf(a)->GetNeedLocalPreZPass());
        }
    }
    // Three lamps and moved textures: a set's colour instances then have the
    // variance of a pre-pass instance (0).
    void ZeroVariance() {
        for (Agent* a : mProps) MeshOf(a)->mTextureInstances[0].mUVOffset = Vector2(0.5f, 0);
        for (float x : {-0.5f, 0.5f})
            Lamp(std::to_string(mSets++) + "_lamp", LightType::ePointLight, Vector3(x, 0, 4.5f));
    }
    // Every square draws a set with a light map.
    void DrawLightMapped() {
        Handle<D3DMesh> mesh{String("lightmapped.d3dmesh")};
        ASSERT_TRUE(mesh.GetObject());
        D3DMesh::TriangleSet& set = mesh->mTriangleSets[0];
        set.mhLightMap = Texture(1);
        mesh->SetupShaders(set);
        DrawMesh("lightmapped.d3dmesh");
    }
    // Every mesh object forgets what it kept, so its next frame is built anew.
    void Forget() {
        for (Agent* a : mProps)
            if (RenderObject_Mesh* m = MeshOf(a)) m->mpDrawCache.reset();
    }
    // Whether the object's instance is one of those it keeps.
    static bool IsKept(RenderObject_Mesh* m, const Q5RenderInst* inst) {
        if (!m->mpDrawCache || m->mpDrawCache->mAdded.empty()) return false;
        for (const auto& a : m->mpDrawCache->mAdded)
            if (&a.mInst == inst) return true;
        return false;
    }

    Handle<Q5Texture> Texture(int i) {
        return Handle<Q5Texture>(&mTextures[i], ("kept" + std::to_string(i) + ".d3dtx").c_str(), false);
    }

    std::map<std::pair<int, unsigned long>, std::unique_ptr<Q5EffectBinary>> mVariants;
    std::map<const Q5EffectBinary*, int> mTypeOf;
    bool mbVariantsMissing = false;
    float mDim = 0.0f;
    Q5Texture mTextures[2];
    Scene* mScene = nullptr;
    Agent* mLamp = nullptr;
    Agent* mSun = nullptr;
    std::vector<Agent*> mProps;
    Q5RenderPasses mPasses = Passes({0, 1, 5});
};

TEST_F(KeptInstancesTest, AnUnchangedFrameAddsTheKeptInstancesAndDrawsTheSame) {
    const std::vector<Seen> built = Frame();
    ASSERT_EQ(built.size(), 3u);
    EXPECT_FALSE(built[0].mUploads.empty());
    // The second frame adds what the first kept, with the same uploads.
    gDraws.clear();
    EXPECT_EQ(Frame(), built);
    ASSERT_EQ(gDraws.size(), 3u);
    for (const Draw& d : gDraws) EXPECT_TRUE(IsKept(static_cast<RenderObject_Mesh*>(d.mpInst->mpRenderObject), d.mpInst));
}

// Each change between two frames: the frame after it, drawn from what the
// objects kept, must give what the same frame built anew gives, and differ
// from the frame before it (the change shows).
TEST_F(KeptInstancesTest, EveryChangeOfWhatTheInstancesAreMadeFromIsDrawnAsIfBuiltAnew) {
    struct Case {
        const char* mName;
        std::function<void()> mChange;
        std::function<void()> mBefore = {};   // what the scene has besides, from the start
    };
    const Case cases[] = {
        {"agent moved", [this] { mProps[1]->GetNode()->SetLocalPosition(Vector3(0.5f, 0.25f, 6)); }},
        {"agent turned",
         [this] {
             mProps[0]->GetNode()->SetLocalQuaternion(Quaternion(Vector3(0, 1, 0), 0.5f));
         }},
        {"object scaled", [this] { MeshOf(mProps[2])->SetGlobalScale(2.0f); }},
        {"mirrored", [this] { MeshOf(mProps[2])->SetAxisScale(Vector3(-1, 1, 1)); }},
        {"camera moved",
         [this] {
             mScene->GetViewCamera()->GetAgent()->GetNode()->SetLocalPosition(Vector3(0.5f, 0, -1));
         }},
        {"other camera",
         [this] {
             Handle<PropertySet> cls = ClassSet(String("kept_cam") + std::to_string(mSets++).c_str() + ".prop", {"module_camera.prop"});
             cls->SetKeyValue(Symbol("Field of View"), 45.0f);
             cls->SetKeyValue(Symbol("Clip Plane - Near"), 0.1f);
             cls->SetKeyValue(Symbol("Clip Plane - Far"), 100.0f);
             Ptr<Agent> eye = mScene->CreateAgent("eye2", cls, Vector3(0, 0, -2), Quaternion::kIdentity, false);
             mScene->SetViewCamera(Ptr<Camera>(eye->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false)));
         }},
        {"light moved", [this] { mLamp->GetNode()->SetLocalPosition(Vector3(3, -1, 4)); }},
        {"light recoloured", [this] { LightOf(mLamp)->SetColor(Color(0.2f, 0.4f, 1, 1)); }},
        {"sun dimmed", [this] { LightOf(mSun)->SetIntensity(0.25f); }},
        {"local ambient recoloured", [this] { LightOf(mLamp)->SetColor(Color(0.5f, 0, 0, 1)); },
         [this] { mLamp = Lamp(std::to_string(mSets++) + "_glow", LightType::eLocalAmbient, Vector3(0, 0, 5)); }},
        {"local ambient made a point light",
         [this] {
             LightType point;
             point.mLightType = LightType::ePointLight;
             LightOf(mLamp)->SetLightType(point);
         },
         [this] { mLamp = Lamp(std::to_string(mSets++) + "_glow", LightType::eLocalAmbient, Vector3(0, 0, 5)); }},
        {"local ambient turned off", [this] { LightOf(mLamp)->SetOnOff(false); },
         [this] { mLamp = Lamp(std::to_string(mSets++) + "_glow", LightType::eLocalAmbient, Vector3(0, 0, 5)); }},
        {"second lamp", [this] { Lamp(std::to_string(mSets++) + "_lamp2", LightType::ePointLight, Vector3(-0.5f, 0, 4.5f)); }},
        {"ambient", [this] { mScene->SetAmbientColor(Color(0.3f, 0.2f, 0.1f, 1)); }},
        {"fog", [this] {
             mScene->SetFogEnabled(true);
             mScene->SetFogColor(Color(0.5f, 0.5f, 0.5f, 1));
         }},
        // A pre-pass instance has no material or lights: the change leaves its variance as it was.
        {"fog on a blended set with its own pre-pass",
         [this] {
             mScene->SetFogEnabled(true);
             mScene->SetFogColor(Color(0.5f, 0.5f, 0.5f, 1));
         },
         [this] {
             DrawBlendedWithPrePass();
             ZeroVariance();
         }},
        {"lamp turned off over a blended set with its own pre-pass", [this] { LightOf(mLamp)->SetOnOff(false); },
         [this] {
             DrawBlendedWithPrePass();
             ZeroVariance();
         }},
        // The light's switch is not a change of its group.
        {"light made dynamic on a light map",
         [this] { SetKey(mLamp, "Dynamic on LightMap", true); },
         [this] { DrawLightMapped(); }},
        {"sun made dynamic on a light map",
         [this] { SetKey(mSun, "Dynamic on LightMap", true); },
         [this] { DrawLightMapped(); }},
        // Frames that could not add an instance are not kept.
        {"effect variants loaded", [this] { mbVariantsMissing = false; }, [this] { mbVariantsMissing = true; }},
        {"colour pass's variant loaded after its pre-pass drew", [this] { mbVariantsMissing = false; },
         [this] {
             DrawBlendedWithPrePass();
             mbVariantsMissing = true;
         }},
        {"texture swapped",
         [this] {
             MeshOf(mProps[0])->mTextureInstances[0].mhDrawnTexture = Texture(1);
         }},
        {"texture moved", [this] { MeshOf(mProps[1])->mTextureInstances[0].mUVOffset = Vector2(0.5f, 0); }},
        {"texture hidden", [this] { MeshOf(mProps[1])->mTextureInstances[0].mbTextureHidden = true; }},
        {"set blended", [this] { MeshOf(mProps[0])->mTriangleSetInstances[0].mAlphaMode = 2; }},
        {"constant alpha", [this] { MeshOf(mProps[2])->SetAlphaStream(0.5f); }},
        {"forced blended", [this] { MeshOf(mProps[2])->SetForceAsAlpha(true); }},
        {"no depth writes", [this] { MeshOf(mProps[0])->SetZWrite(false); }},
        {"depth only", [this] { MeshOf(mProps[0])->SetColorWrite(false); }},
        {"not drawn", [this] { MeshOf(mProps[1])->mbDraw = false; }},
        {"out of view", [this] { mProps[2]->GetNode()->SetLocalPosition(Vector3(0, 0, -5)); }},
        {"mesh swapped",
         [this] {
             Handle<D3DMesh> other{String("other.d3dmesh")};
             MeshOf(mProps[1])->SetMesh(other);
             MeshOf(mProps[1])->PrepareToDraw();
         }},
        {"object removed", [this] {
             Delete(mProps[1]);
             mProps.erase(mProps.begin() + 1);
         }},
        {"passes", [this] { mPasses = Passes({0, 5}); }},
        {"after-effect state", [] { Q5AfterEffectManager::mDimSelectionAmount = 0.75f; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Build("case" + std::to_string(n++));
        if (c.mBefore) c.mBefore();
        Frame();
        const std::vector<Seen> before = Frame();
        c.mChange();
        const std::vector<Seen> kept = Frame();
        Forget();
        const std::vector<Seen> built = Frame();
        EXPECT_EQ(kept, built);
        EXPECT_NE(kept, before);
    }
}

// The after-effect state changing between two objects of one frame (as a
// cartoon object changes it): each object draws with the state it was drawn in.
TEST_F(KeptInstancesTest, AfterEffectStateChangedWithinAFrameReachesOnlyTheObjectsDrawnAfter) {
    auto frame = [&] {
        gSeen.clear();
        RenderParameters params;
        params.mpRenderInstManager = &mScene->GetRenderInstManager();
        params.mPasses = Passes({1});
        params.mpCamera = mScene->GetViewCamera();
        Q5AfterEffectManager::mDimSelectionAmount = 0.25f;
        MeshOf(mProps[0])->Render(params);
        Q5AfterEffectManager::mDimSelectionAmount = 0.5f;
        MeshOf(mProps[1])->Render(params);
        MeshOf(mProps[2])->Render(params);
        mScene->GetRenderInstManager().SortPasses(params.mPasses);
        mScene->GetRenderInstManager().ExecutePasses(params.mPasses);
        mScene->GetRenderInstManager().Clear();
        Q5RenderInstManager::FreeRenderHeap();
        // The value each draw has: the last one sent (draws skip an unchanged record).
        std::map<const RenderObjectInterface*, float> dim;
        float current = -1.0f;
        for (const Seen& seen : gSeen) {
            for (const Upload& u : seen.mUploads)
                if (u.mParam == eFXParam_sDimSelectionIntensity) current = u.mValues[0];
            dim[seen.mpObject] = current;
        }
        return dim;
    };
    const std::map<const RenderObjectInterface*, float> expected = {
        {MeshOf(mProps[0]), 0.25f}, {MeshOf(mProps[1]), 0.5f}, {MeshOf(mProps[2]), 0.5f}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), expected) << "frame " << i;
}

// An object drawn by two managers in one frame, through two cameras: the
// instances the first manager holds keep its camera after the second drawing.
TEST_F(KeptInstancesTest, AnObjectDrawnByTwoManagersInOneFrameKeepsEachItsOwnCamera) {
    Handle<PropertySet> cls = ClassSet("kept_side.prop", {"module_camera.prop"});
    cls->SetKeyValue(Symbol("Field of View"), 45.0f);
    Ptr<Agent> side = mScene->CreateAgent("side", cls, Vector3(3, 0, 0), Quaternion::kIdentity, false);
    Camera* second = side->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    ASSERT_TRUE(second);
    Camera* first = mScene->GetViewCamera();
    RenderObject_Mesh* mesh = MeshOf(mProps[0]);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Q5RenderInstManager other;
        RenderParameters a, b;
        a.mpRenderInstManager = &mScene->GetRenderInstManager();
        b.mpRenderInstManager = &other;
        a.mPasses = b.mPasses = Passes({1});
        a.mpCamera = first;
        b.mpCamera = second;
        mesh->Render(a);
        mesh->Render(b);
        for (auto [manager, camera] : {std::pair{a.mpRenderInstManager, first}, std::pair{&other, second}}) {
            Q5RenderInst* inst = manager->GetPassList(RenderPass(1));
            ASSERT_TRUE(inst);
            EXPECT_EQ(inst->mpNext, nullptr);
            auto* m = static_cast<Q5EffectMatricesInterface*>(inst->mpInterfaces[eEffectInterface_Matrices]);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->mpCamera, camera);
        }
        // Drawn again into the first manager in the same frame: two instances, both its camera's.
        mesh->Render(a);
        int count = 0;
        for (Q5RenderInst* inst = a.mpRenderInstManager->GetPassList(RenderPass(1)); inst && count < 3;
             inst = inst->mpNext, ++count)
            EXPECT_EQ(static_cast<Q5EffectMatricesInterface*>(inst->mpInterfaces[eEffectInterface_Matrices])->mpCamera,
                      first);
        EXPECT_EQ(count, 2);
        a.mpRenderInstManager->Clear();
        other.Clear();
        Q5RenderInstManager::FreeRenderHeap();
    }
}

}  // namespace

TEST_F(MeshDrawTest, DeformableMeshIsCulledWhereItsSkeletonsRootJointIs) {
    WriteSquare("soft.d3dmesh", 0, false, -1, "square.d3dtx", true);
    Skeleton skeleton;
    skeleton.mEntries.Push_Back().mJointName = Symbol("root");
    ASSERT_TRUE(Save(skeleton, "soft.skl"));
    PropertySet module;
    ASSERT_TRUE(Save(module, "module_skeleton.prop"));
    Scene* s = SceneNamed("soft");
    ASSERT_TRUE(s->GetViewCamera());
    s->GetViewCamera()->SetCullObjects(true);   // whole objects are tested by their boxes
    // The joint moved off its rest place by (dx, 0, 0), the agent at x.
    auto drawnAt = [&](const char* name, float x, float dx) {
        Handle<PropertySet> cls = ClassSet(String(name) + ".prop", {"module_renderable.prop", "module_skeleton.prop"});
        cls->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("soft.d3dmesh")));
        cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("soft.skl")));
        Agent* a = s->CreateAgent(name, cls, Vector3(x, 0, 5), Quaternion::kIdentity, false);
        SkeletonInstance* inst = SkeletonInstance::Get(a);
        SkeletonInstance::SklNodeData* root = inst ? inst->GetNode(Symbol("root")) : nullptr;
        EXPECT_TRUE(root && root->mNode) << name;
        if (root && root->mNode) root->mNode->SetLocalPosition(Vector3(dx, 0, 0));
        EXPECT_TRUE(MeshOf(a)->PrepareToDraw()) << name;
        s->GetRenderInstManager().Clear();
        Collect(s, Passes({1}));
        bool drawn = false;
        for (Q5RenderInst* i : Sorted(s, 1)) drawn = drawn || i->mpRenderObject == MeshOf(a);
        a->SetHidden(true);   // out of the next case
        return drawn;
    };
    EXPECT_TRUE(drawnAt("carried_in", 50.0f, -50.0f));   // the agent aside, its root joint in view
    EXPECT_FALSE(drawnAt("carried_out", 0.0f, 50.0f));   // the agent in view, its root joint aside
    EXPECT_TRUE(drawnAt("at_rest", 0.0f, 0.0f));
}
