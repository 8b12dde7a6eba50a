// Camera layers: pushing and popping the view camera with the camera-change
// functions, a chore's layer winning the view, "Active Camera" and dead cameras.
#include "SceneFixture.h"

namespace {

class CameraLayers : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Run("changes = {} function OnCamera(name) changes[#changes + 1] = name end");
        mpScene = NewScene("World");
        Handle<PropertySet> sceneClass = ClassSet("scene_class.prop", {"module_scene.prop"});
        mpScene->AddAgent("World", sceneClass);
        Handle<PropertySet> cam = ClassSet("cam_class.prop", {"module_camera.prop"});
        for (const char* name : {"A", "B", "C"}) mpScene->AddAgent(name, cam);
        mpScene->Initialize();
        mpScene->GetCameraChangeCallbacks().push_back("OnCamera");
    }
    Camera* Cam(const char* name) {
        return Agent::FindAgent(Symbol(name))->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    }
    std::string Changes() { return Run("local s = table.concat(changes, ',') changes = {} return s"); }
    Scene* mpScene = nullptr;
};

TEST_F(CameraLayers, PushAndPopOnTheScenesOwnLayer) {
    Camera *a = Cam("A"), *b = Cam("B");
    EXPECT_EQ(mpScene->GetViewCamera(), nullptr);
    mpScene->PushViewCamera(a);
    mpScene->PushViewCamera(a);   // already current: ignored
    mpScene->PushViewCamera(b);
    mpScene->PushViewCamera(a);
    EXPECT_EQ(Changes(), "A,B,A");
    ASSERT_EQ(mpScene->GetCameraLayers().size(), 1u);
    EXPECT_EQ(mpScene->GetCameraLayers().back()->mCameraStack.size(), 3u);
    mpScene->PopViewCamera(a);    // both entries of A go
    EXPECT_EQ(mpScene->GetViewCamera().get(), b);
    EXPECT_EQ(mpScene->GetCameraLayers().back()->mCameraStack.size(), 1u);
    EXPECT_EQ(Changes(), "B");
    mpScene->PopViewCamera(Cam("C"));   // not in the stack: nothing
    EXPECT_EQ(Changes(), "");
    mpScene->SetViewCamera(Ptr<Camera>(b));   // already the one entry
    EXPECT_EQ(Changes(), "");
}

TEST_F(CameraLayers, AChoreLayerWinsTheViewUntilDestroyed) {
    Camera *a = Cam("A"), *b = Cam("B");
    mpScene->SetViewCamera(Ptr<Camera>(a));
    Changes();
    Scene::CameraLayer* chore = mpScene->CreateCameraLayer("walk.chore", 77);
    EXPECT_EQ(mpScene->GetViewCamera().get(), a);   // a new layer has no camera yet
    chore->PushCamera(b);
    EXPECT_EQ(mpScene->GetViewCamera().get(), b);
    EXPECT_EQ(Changes(), "B");
    RenderDevice::mRenderDelayFrames = 0;
    mpScene->DestroyCameraLayer("walk.chore", 12);   // another owner: nothing
    EXPECT_EQ(mpScene->GetCameraLayers().size(), 2u);
    mpScene->DestroyCameraLayer("walk.chore", 77);
    EXPECT_EQ(mpScene->GetViewCamera().get(), a);
    EXPECT_EQ(Changes(), "A");
    EXPECT_GE(RenderDevice::mRenderDelayFrames, 1);
}

TEST_F(CameraLayers, ActiveCameraNamesALayerAndAnAgent) {
    PropertySet* props = Agent::FindAgent(Symbol("World"))->GetPropertySet();
    mpScene->CreateCameraLayer("B", 5);
    const struct { const char* value; const char* view; } cases[] = {
        {"World:A", "A"},    // the scene's own layer
        {"B", "B"},          // no colon: layer "B" gets camera B, and the newer layer wins
        {"Other:C", "B"},    // no such layer: nothing changes
        {"B:Nobody", "A"},   // no such agent: layer "B" is cleared
    };
    for (const auto& c : cases) {
        props->SetKeyValue(Symbol("Active Camera"), String(c.value));
        PropertySet::UpdatePropertyChanges();
        EXPECT_EQ(mpScene->GetViewCamera()->GetAgent()->GetName(), c.view) << c.value;
    }
}

TEST_F(CameraLayers, CameraPushKeyAndDeadCameras) {
    Agent* c = Agent::FindAgent(Symbol("C"));
    c->GetPropertySet()->SetKeyValue(Symbol("Camera Push"), true);
    PropertySet::UpdatePropertyChanges();
    c->GetPropertySet()->SetKeyValue(Symbol("Camera Push"), true);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(mpScene->GetCameraLayers().back()->mCameraStack.size(), 1u);
    EXPECT_EQ(mpScene->GetViewCamera().get(), Cam("C"));
    mpScene->PushViewCamera(Cam("A"));
    Changes();
    // A was pushed without its key: its entry goes dead with it and is dropped when met.
    Ptr<Agent> a(Agent::FindAgent(Symbol("A")));
    mpScene->RequestDeleteAgent(a);
    mpScene->DeleteQueuedAgents();
    EXPECT_EQ(mpScene->GetViewCamera().get(), Cam("C"));
    // The pushed camera leaves its layer when it dies.
    Ptr<Agent> cp(c);
    mpScene->RequestDeleteAgent(cp);
    mpScene->DeleteQueuedAgents();
    EXPECT_EQ(mpScene->GetViewCamera(), nullptr);
}

}  // namespace
