// Navigation cameras: trigger margins, easing and settling, resets after
// chores, orbit clamps, track time search and the track-time mode.
#include "MovementFixture.h"

#include "Animation/AnimOrChore.h"
#include "Animation/Chore.h"
#include "Animation/KeyframedValue.h"
#include "../MetaBytes.h"
#include "Movement/Mover.h"
#include "Movement/NavCam.h"
#include "Render/RenderDevice.h"
#include "Scene/Camera.h"

namespace {

using PC = PlaybackController;

// A camera track's position: from the origin along +x at 1 unit a second.
class LinearTrack : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<Vector3>::GetMetaClassDescription();
    }
    void ComputeValue(void* value, float* contribution, float time, float) override {
        *static_cast<Vector3*>(value) = Vector3(time, 0.0f, 0.0f);
        contribution[0] = 1.0f;
    }
};

class NavCamTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        mScene = NewScene("street");
        mScene->Initialize();
        auto* track = new Animation();
        track->mLength = 10.0f;
        auto* pos = new LinearTrack();
        pos->mName = Symbol("absoluteNode");
        track->AddAnimatedValue(pos);
        auto* rot = new SingleValue<Quaternion>(Quaternion::kIdentity);
        rot->mName = Symbol("absoluteNode");
        track->AddAnimatedValue(rot);
        mpCache->AddCachedObject(String("dolly.anm"), track);
        mTarget = Walker(mScene, "target", Vector3(0, 0, 5));
        mSavedDelay = RenderDevice::mRenderDelayFrames;
    }
    void TearDown() override {
        RenderDevice::mRenderDelayFrames = mSavedDelay;
        PC::TerminateAll();
        MovementFixture::TearDown();
        PC::GarbageCollect();
    }
    // The scene's view camera at (0, 0, -5) looking along +z, driven by a navigation camera.
    NavCam* Make(const std::function<void(PropertySet&)>& keys) {
        mCamAgent = Walker(mScene, "cam" + std::to_string(mSets), Vector3(0, 0, -5),
                           {"module_camera.prop", "module_nav_cam.prop"}, [&](PropertySet& p) {
                               p.SetKeyValue(Symbol("Field of View"), 60.0f);
                               p.SetKeyValue(Symbol("Clip Plane - Near"), 0.1f);
                               p.SetKeyValue(Symbol("Clip Plane - Far"), 1000.0f);
                               p.SetKeyValue(NavCam::kTargetAgentName, String("target"));
                               keys(p);
                           });
        mScene->SetViewCamera(Ptr<Camera>(mCamAgent->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false)));
        NavCam* cam = NavCam::Get(mCamAgent);
        EXPECT_NE(cam, nullptr);
        return cam;
    }
    // One frame: the camera's goals, then its values applied through its mover.
    void Frame(float dt = 0.1f) {
        Tick(dt);
        NavCam::UpdateNavCams();
        PC::UpdatePlaybackControllers(dt, dt);
        Mover::UpdateMovers(dt);
    }
    Vector3 CamPos() { return mCamAgent->GetNode()->GetWorldPosition(); }
    // A cached chore of 10 s whose role plays the dolly track; with slow, a
    // control time value plays the track's first 5 s over the whole chore.
    void TrackChore(const char* file, const std::string& role, bool slow) {
        auto* chore = new Chore();
        chore->mName = file;
        chore->mLength = 10.0f;
        ChoreResource* r = chore->AddResource("dolly.anm");
        r->mResLength = slow ? 5.0f : 10.0f;
        if (slow) {
            auto* time = new KeyframedValue<float>();
            time->mName = Symbol("time");
            for (auto [t, x] : {std::pair<float, float>{0.0f, 0.0f}, {10.0f, 1.0f}}) {
                auto& s = time->mSamples.Push_Back();
                s.mTime = t;
                s.mTangentMode = eTangentKnot;
                s.mValue = x;
            }
            time->ComputeRecipTimes();
            r->GetControlAnimation().AddAnimatedValue(time);
        }
        chore->AddAgent(role.c_str())->mResources.Push_Back(0);
        mpCache->AddCachedObject(String(file), chore);
    }
    // The name Make gives the next camera agent.
    std::string NextCamName() const { return "cam" + std::to_string(mSets); }
    static void Mode(PropertySet& p, int mode) {
        NavCam::EnumMode m;
        m.mVal = mode;
        p.SetKeyValue(NavCam::kNavModeKeyName, m);
    }

    Scene* mScene = nullptr;
    Agent* mTarget = nullptr;
    Agent* mCamAgent = nullptr;
    int mSavedDelay = 0;
};

TEST_F(NavCamTest, TheTriggerMarginsDecideWhetherTheCameraMoves) {
    struct Row { float x; };
    for (float x : {-4.0f, -1.0f, 0.0f, 1.0f, 4.0f}) {
        SCOPED_TRACE(x);
        NavCam* cam = Make([](PropertySet& p) {
            p.SetKeyValue(NavCam::kResetOnActivate, false);
            p.SetKeyValue(NavCam::kHomePos, Vector3(0, 2, -5));
        });
        mTarget->GetNode()->SetLocalPosition(Vector3(x, 0, 5));
        const float vx = mScene->GetViewCamera()->WorldPosToViewportPos(Vector3(x, 0, 5)).x;
        const bool outside = vx < 0.25f || vx > 0.75f;
        Frame();
        EXPECT_EQ(CamPos().y > 0.0f, outside) << "viewport x " << vx;
        EXPECT_EQ(cam->mbMoving, outside);
    }
}

TEST_F(NavCamTest, EasingHalvesTheRemainingDistanceUntilSettled) {
    NavCam* cam = Make([](PropertySet& p) {
        p.SetKeyValue(NavCam::kResetOnActivate, false);
        p.SetKeyValue(NavCam::kHomePos, Vector3(0, 1, -5));
        p.SetKeyValue(NavCam::kTriggerHorizontal, 0.6f);   // margins overlap: every point is outside
        Mode(p, NavCam::EnumMode::eLookAt);
    });
    for (float y : {0.5f, 0.75f, 0.875f}) {
        Frame();   // dampen 5 x frame 0.1: half the way each frame
        EXPECT_NEAR(CamPos().y, y, 1e-4f);
    }
    for (int i = 0; i < 30 && cam->mbMoving; ++i) Frame();
    EXPECT_FALSE(cam->mbMoving);
    EXPECT_GT(1.0f - CamPos().y, 0.0f);
    EXPECT_LT(1.0f - CamPos().y, 0.1f);
}

TEST_F(NavCamTest, AResetAfterAChorePlacesTheCameraOnItsGoal) {
    NavCam* cam = Make([](PropertySet& p) {
        p.SetKeyValue(NavCam::kHomePos, Vector3(0, 1, -5));
        p.SetKeyValue(NavCam::kTriggerHorizontal, 0.6f);
    });
    Frame();   // settle pending from the start: straight to the goal
    EXPECT_NEAR(CamPos().y, 1.0f, 1e-5f);
    cam->mHomePos = Vector3(0, 3, -5);
    Frame();
    EXPECT_NEAR(CamPos().y, 2.0f, 1e-4f);   // eased
    RenderDevice::mRenderDelayFrames = 0;
    NavCam::ResetNavCams();
    EXPECT_EQ(RenderDevice::mRenderDelayFrames, 1);
    Frame();
    EXPECT_NEAR(CamPos().y, 3.0f, 1e-5f);
}

TEST_F(NavCamTest, OrbitOffsetsAreClampedOnceBothBoundsAreSet) {
    NavCam* cam = Make([](PropertySet&) {});
    cam->SetOrbitOffset(Polar(9, 2, -2));   // before the bounds: kept for later
    EXPECT_EQ(cam->mOrbitPos, Polar(1, 0, 0));
    cam->SetOrbitMin(Polar(2, -1, -0.5f));
    cam->SetOrbitMax(Polar(5, 1, 0.5f));
    Frame();
    EXPECT_EQ(cam->mOrbitPos, Polar(5, 1, -0.5f));
    cam->SetOrbitOffset(Polar(0, -3, 0.25f));   // after them: at once
    EXPECT_EQ(cam->mOrbitPos, Polar(2, -1, 0.25f));
}

TEST_F(NavCamTest, TrackTimeIsWhereThePointIsNearestTheViewAxisInsideTheTrack) {
    AnimOrChore dolly;
    dolly.SetFileName("dolly.anm");
    NavCam* cam = Make([&](PropertySet& p) { p.SetKeyValue(NavCam::kAnimationName, dolly); });
    ASSERT_NE(cam->mpTrack, nullptr);
    Frame();   // resolves the target agent
    struct Row { float x; float time; };
    // The track runs x = t for t in [0, 10]: the point is nearest the axis at t = x,
    // and never outside the track, however near its ends the point lies. Points
    // between the 0.001 steps show the last refining pass, at 0.0001.
    const Row rows[] = {{3.37f, 3.37f},       {7.0512f, 7.0512f}, {0.04f, 0.04f},     {-0.05f, 0.0f},
                        {10.05f, 10.0f},      {7.05137f, 7.05137f}, {2.34567f, 2.34567f}, {9.99951f, 9.99951f}};
    for (const Row& r : rows) {
        const float t = cam->GetTrackTime(Vector3(r.x, 0, 5));
        EXPECT_NEAR(t, r.time, 1e-4f) << r.x;
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 10.0f);
    }
}

TEST_F(NavCamTest, TrackTimeModeClampsToTheTrackAndNeedsOne) {
    AnimOrChore dolly;
    dolly.SetFileName("dolly.anm");
    Make([&](PropertySet& p) {
        Mode(p, NavCam::EnumMode::eAnimation_Time);
        p.SetKeyValue(NavCam::kAnimationName, dolly);
        p.SetKeyValue(NavCam::kAnimationTime, 50.0f);
    });
    Frame();
    EXPECT_NEAR(CamPos().x, 10.0f, 1e-4f);   // the track's last frame
    Make([&](PropertySet& p) { Mode(p, NavCam::EnumMode::eAnimation_Time); });
    Frame();
    EXPECT_EQ(CamPos(), Vector3(0, 0, -5));   // without a track it does nothing
}

// A track given as a chore is the chore's role for the camera agent: it is
// read at the times the search and the track-time mode choose, through the
// role's resource controllers and their control time values.
TEST_F(NavCamTest, ChoreTracksAreSampledAtTheChosenTimes) {
    TrackChore("dolly.chore", NextCamName(), false);
    AnimOrChore track;
    track.SetFileName("dolly.chore");
    NavCam* cam = Make([&](PropertySet& p) { p.SetKeyValue(NavCam::kAnimationName, track); });
    ASSERT_NE(cam->mpTrack, nullptr);
    ASSERT_TRUE(cam->mpTrackPos && cam->mpTrackRot);
    EXPECT_EQ(cam->mpController->mLength, 10.0f);
    Frame();
    for (float x : {3.37f, 7.05137f, 0.04f}) EXPECT_NEAR(cam->GetTrackTime(Vector3(x, 0, 5)), x, 1e-4f) << x;
    EXPECT_NEAR(cam->GetTrackTime(Vector3(10.05f, 0, 5)), 10.0f, 1e-4f);

    struct Row { bool slow; float time; float x; };
    for (const Row& r : {Row{false, 6.0f, 6.0f}, Row{true, 6.0f, 3.0f}, Row{true, 50.0f, 5.0f}}) {
        const std::string file = "track" + std::to_string(mSets) + ".chore";
        TrackChore(file.c_str(), NextCamName(), r.slow);
        AnimOrChore timed;
        timed.SetFileName(file.c_str());
        Make([&](PropertySet& p) {
            Mode(p, NavCam::EnumMode::eAnimation_Time);
            p.SetKeyValue(NavCam::kAnimationName, timed);
            p.SetKeyValue(NavCam::kAnimationTime, r.time);
        });
        Frame();
        EXPECT_NEAR(CamPos().x, r.x, 1e-4f) << r.slow << " at " << r.time;
    }
}

// Replacing a chore track lets its controllers go with it.
TEST_F(NavCamTest, AReplacedChoreTrackLeavesNoControllerBehind) {
    TrackChore("dolly.chore", NextCamName(), true);
    AnimOrChore track;
    track.SetFileName("dolly.chore");
    NavCam* cam = Make([&](PropertySet&) {});
    Frame();
    PC::GarbageCollect();
    const size_t before = PC::msPlaybackControllerList.size();
    cam->SetAnimation(track);
    ASSERT_NE(cam->mpTrackInst, nullptr);
    EXPECT_NE(cam->mpController->GetFirstChild(), nullptr);
    EXPECT_GT(PC::msPlaybackControllerList.size(), before);
    cam->SetAnimation(AnimOrChore());
    EXPECT_EQ(cam->mpTrack, nullptr);
    EXPECT_EQ(cam->mpController->GetFirstChild(), nullptr);
    Frame();
    PC::GarbageCollect();
    EXPECT_EQ(PC::msPlaybackControllerList.size(), before);
    cam->SetAnimation(track);   // the camera's teardown frees this one
    Frame();
}

TEST_F(NavCamTest, ATargetDeletedUnderTheCameraIsDropped) {
    NavCam* cam = Make([](PropertySet& p) { p.SetKeyValue(NavCam::kTriggerHorizontal, 0.6f); });
    Frame();
    ASSERT_EQ(cam->mpTarget.get(), mTarget);
    mScene->RequestDeleteAgent(Ptr<Agent>(mTarget));
    mScene->DeleteQueuedAgents();
    EXPECT_EQ(cam->mpTarget.get(), nullptr);
    Frame();   // aims at the origin now
    EXPECT_EQ(cam->GetTrackTime(Vector3(1, 0, 0)), 0.0f);
}

TEST_F(NavCamTest, ModeNamesConvertBothWaysAndUnknownOnesAreReported) {
    MetaClassDescription* desc = MetaClassDescription_Typed<NavCam::EnumMode>::GetMetaClassDescription();
    NavCam::EnumMode m;
    String text("eAnimation_Pos_ProceduralLookAt");
    ASSERT_EQ(PerformMetaOperation(&m, desc, nullptr, eMetaOpFromString, nullptr, &text), eMetaOp_Succeed);
    EXPECT_EQ(m.mVal, 6);
    String back;
    ASSERT_EQ(PerformMetaOperation(&m, desc, nullptr, eMetaOpToString, nullptr, &back), eMetaOp_Succeed);
    EXPECT_EQ(back, text);
    String wrong("elookat");   // names match exactly
    EXPECT_EQ(PerformMetaOperation(&m, desc, nullptr, eMetaOpFromString, nullptr, &wrong), eMetaOp_Fail);
    EXPECT_TRUE(Logged("MetaOperation_FromString: EnumMode - Enum value \"elookat\" not found!"));
    m.mVal = 9;
    EXPECT_EQ(PerformMetaOperation(&m, desc, nullptr, eMetaOpToString, nullptr, &back), eMetaOp_Fail);
    EXPECT_TRUE(Logged("MetaOperation_Totring: EnumMode - Value \"9\" not found!"));
}

TEST_F(NavCamTest, ACameraSetKeepsItsModeThroughItsFile) {
    // A camera's class set names its mode; written to its file and read back
    // (as the engine loads a scene's sets), the mode comes back.
    PropertySet set;
    NavCam::EnumMode orbit;
    orbit.mVal = NavCam::EnumMode::eOrbit;
    set.SetKeyValue(NavCam::kNavModeKeyName, orbit);
    const std::string bytes = WriteMetaBytes(set, "camera_class.prop");
    PropertySet back;
    ASSERT_TRUE(ReadMetaBytes(bytes, "camera_class.prop", back));
    NavCam::EnumMode mode;
    ASSERT_TRUE(back.GetKeyValue(NavCam::kNavModeKeyName, mode, PropertySet::eSearchLocal));
    EXPECT_EQ(mode.mVal, int(NavCam::EnumMode::eOrbit));
}

TEST_F(NavCamTest, AnUnknownModeLeavesTheControllerAsItWas) {
    NavCam* cam = Make([](PropertySet& p) { Mode(p, 42); });
    const bool wasActive = cam->mpController->IsActive();
    Frame();
    EXPECT_EQ(cam->mpController->IsActive(), wasActive);
}

}  // namespace
