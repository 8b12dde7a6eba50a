// The viewport module: its four keys, the rectangle worked out from the back
// buffer (truncated, not rounded), and the collection of the scene's objects
// through the named camera into the viewport's own records.
#include "ModuleFixture.h"

#include "Scene/Q5RenderViewport.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObjectInterface.h"
#include "Scene/RenderObject_Viewport.h"
#include "ScopedValue.h"

namespace {

// A render object that notes what it was asked to draw with.
class Recorder : public RenderObjectInterface {
public:
    using RenderObjectInterface::RenderObjectInterface;
    void Render(const RenderParameters& p) override { mCalls.push_back(p); }
    void DoRender(RenderPass) override {}
    std::vector<RenderParameters> mCalls;
};

class ViewportTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        PropertySet set;
        ASSERT_TRUE(Save(set, "module_viewport.prop"));
        InitializeAgentModules();
        mScene = SceneNamed("yard");
    }
    RenderObject_Viewport* Inset(const std::function<void(PropertySet&)>& keys) {
        Handle<PropertySet> cls = ClassSet(String("inset" + std::to_string(mSets++) + ".prop"), {"module_viewport.prop"});
        keys(*cls.GetObject());
        Ptr<Agent> a = mScene->CreateAgent(String("inset" + std::to_string(mSets++)), cls, Vector3(), Quaternion::kIdentity,
                                           false);
        mInsetAgent = a;
        return a->GetNode()->GetObjData<RenderObject_Viewport>(Symbol::EmptySymbol, false);
    }
    template <class T>
    void Change(const Symbol& key, const T& value) {
        mInsetAgent->GetPropertySet()->SetKeyValue(key, value);
        PropertySet::UpdatePropertyChanges();
    }
    Scene* mScene = nullptr;
    Agent* mInsetAgent = nullptr;
};

TEST_F(ViewportTest, TheRectangleIsAFractionOfTheBaseViewportTruncatedOrPixelsAsGiven) {
    ScopedValue<int> w(RenderDevice::sBackbufferWidth, 480), h(RenderDevice::sBackbufferHeight, 320);
    ScopedValue<bool> forced(RenderDevice::sbForceAspectRatio, false);
    struct Case {
        Vector2 origin, size;
        bool relative;
        Q5RenderViewport expected;   // width, height, x, y
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, true, {240, 160, 240, 160, 0, 1}},
        {{0.0f, 0.0f}, {0.333f, 1.0f}, true, {159, 320, 0, 0, 0, 1}},
        {{0.1f, 0.25f}, {0.999f, 0.5f}, true, {479, 160, 48, 80, 0, 1}},
        {{10.7f, 20.2f}, {100.9f, 50.5f}, false, {100, 50, 10, 20, 0, 1}},
    };
    for (const Case& k : cases) {
        RenderObject_Viewport* vp = Inset([&](PropertySet& p) {
            p.SetKeyValue(Viewport::kPropKeyViewportOrigin, k.origin);
            p.SetKeyValue(Viewport::kPropKeyViewportSize, k.size);
            p.SetKeyValue(Viewport::kPropKeyViewportRelative, k.relative);
        });
        ASSERT_NE(vp, nullptr);
        Q5RenderViewport r;
        vp->GetViewport(r);
        EXPECT_EQ(r, k.expected) << r.mWidth << "x" << r.mHeight << " at " << r.mX << "," << r.mY;
    }
}

TEST_F(ViewportTest, AKeySetLaterChangesTheRectangleWithoutARebuild) {
    ScopedValue<int> w(RenderDevice::sBackbufferWidth, 640), h(RenderDevice::sBackbufferHeight, 480);
    ScopedValue<bool> forced(RenderDevice::sbForceAspectRatio, false);
    RenderObject_Viewport* vp = Inset([](PropertySet& p) {
        p.SetKeyValue(Viewport::kPropKeyViewportSize, Vector2(0.5f, 0.5f));
    });
    ASSERT_NE(vp, nullptr);
    EXPECT_TRUE(vp->mbViewportRelative);
    Change(Viewport::kPropKeyViewportSize, Vector2(0.25f, 1.0f));
    Q5RenderViewport r;
    vp->GetViewport(r);
    EXPECT_EQ(r, Q5RenderViewport(160, 480, 0, 0, 0.0f, 1.0f));
    EXPECT_EQ(mScene->GetViewportCount(), 1);
    mInsetAgent->SetHidden(true);
    EXPECT_EQ(mScene->GetViewportCount(), 0);
}

TEST_F(ViewportTest, TheViewportCollectsTheShownObjectsThroughItsCameraIntoItsOwnRecords) {
    Ptr<Agent> other = Cube(mScene, "other_eye", Vector3(0, 0, -5));
    Handle<PropertySet> cam = ClassSet("side_cam.prop", {"module_camera.prop"});
    Ptr<Agent> side = mScene->CreateAgent("side", cam, Vector3(5, 0, 0), Quaternion::kIdentity, false);
    Camera* sideCamera = side->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    ASSERT_NE(sideCamera, nullptr);
    Agent* shown = Cube(mScene, "shown", Vector3(0, 0, 5));
    Agent* hidden = Cube(mScene, "hidden", Vector3(0, 0, 6));
    hidden->SetHidden(true);
    Recorder onShown(mScene), onHidden(mScene), noAgent(mScene);
    onShown.SetAgent(shown);
    onHidden.SetAgent(hidden);

    RenderObject_Viewport* vp = Inset([](PropertySet& p) { p.SetKeyValue(Viewport::kPropKeyViewportCamera, String()); });
    ASSERT_NE(vp, nullptr);
    Q5RenderPasses passes;
    vp->Render(passes);   // no camera named: nothing
    EXPECT_TRUE(onShown.mCalls.empty());
    Change(Viewport::kPropKeyViewportCamera, String("nobody"));
    vp->Render(passes);
    EXPECT_TRUE(onShown.mCalls.empty());
    Change(Viewport::kPropKeyViewportCamera, String("shown"));   // no camera on it
    vp->Render(passes);
    EXPECT_TRUE(onShown.mCalls.empty());

    Change(Viewport::kPropKeyViewportCamera, String("side"));
    vp->Render(passes);
    ASSERT_EQ(onShown.mCalls.size(), 1u);
    EXPECT_EQ(onShown.mCalls[0].mpCamera, sideCamera);
    EXPECT_EQ(onShown.mCalls[0].mpRenderInstManager, vp->GetRenderInstManager());
    EXPECT_EQ(onShown.mCalls[0].mFlags, 1);
    EXPECT_NE(onShown.mCalls[0].mpCullingMode, nullptr);
    EXPECT_TRUE(onHidden.mCalls.empty());
    EXPECT_TRUE(noAgent.mCalls.empty());

    // The scene's own pass: its camera, its manager, the flag clear; then the viewport's.
    onShown.mCalls.clear();
    mScene->Render(mScene->GetViewCamera(), nullptr, passes);
    ASSERT_EQ(onShown.mCalls.size(), 2u);
    EXPECT_EQ(onShown.mCalls[0].mFlags, 0);
    EXPECT_NE(onShown.mCalls[0].mpCamera, sideCamera);
    EXPECT_EQ(onShown.mCalls[1].mFlags, 1);
    EXPECT_EQ(onShown.mCalls[1].mpCamera, sideCamera);

    // Freed with its agent, the viewport leaves its scene.
    Delete(mInsetAgent);
    EXPECT_EQ(mScene->GetViewportCount(), 0);
}

}  // namespace
