// Footsteps: foot heights with hysteresis, one sound a frame whatever the
// number of feet, the cyclic play order, and the walk-animator and pause gates.
#include "MovementFixture.h"

#include "Animation/AnimOrChore.h"
#include "Audio/SoundData.h"
#include "Movement/FootSteps.h"
#include "Movement/WalkAnimator.h"

#include <set>

namespace {

using PC = PlaybackController;

class FootStepsTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        mScene = SceneNamed("yard");
        for (const char* n : {"step0.wav", "step1.wav", "step2.wav"}) {
            auto* d = new SoundData();
            d->SetData(n);
            mpCache->AddCachedObject(String(n), d);
        }
        ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 1), 1.0f);
        Tick(1.0f / 30);
    }
    void TearDown() override {
        mFeet.clear();
        PC::TerminateAll();
        MovementFixture::TearDown();
        PC::GarbageCollect();
    }
    FootSteps* Make(std::initializer_list<const char*> modules = {"module_footsteps.prop"},
                    const std::function<void(PropertySet&)>& keys = nullptr) {
        mAgent = Walker(mScene, "walker" + std::to_string(mSets), Vector3(0, 0, 0), modules, [&](PropertySet& p) {
            DCArray<Handle<SoundData>> sounds;
            for (const char* n : {"step0.wav", "step1.wav", "step2.wav"}) sounds.Push_Back(Handle<SoundData>(String(n)));
            p.SetKeyValue(FootSteps::kSoundFiles, sounds);
            if (keys) keys(p);
        });
        mFeet.clear();
        for (const char* n : {"footL", "footR"}) {
            Ptr<Node> foot = Node::Allocate();
            foot->mName = Symbol(n);
            foot->SetAgent(mAgent);
            foot->AttachTo(mAgent->GetNode(), false);
            foot->SetLocalPosition(Vector3(0, 0.1f, 0));
            mFeet.push_back(foot);
        }
        DCArray<String> names;
        for (const char* n : {"footL", "footR", "tail"}) names.Push_Back(String(n));
        mAgent->GetPropertySet()->SetKeyValue(FootSteps::kFootNodes, names);
        PropertySet::UpdatePropertyChanges();
        return mAgent->GetNode()->GetObjData<FootSteps>(Symbol::EmptySymbol, false);
    }
    // Sets the feet's heights, runs one frame and gives the sounds started in it.
    std::vector<std::string> Frame(FootSteps* f, float left, float right) {
        mFeet[0]->SetLocalPosition(Vector3(0, left, 0));
        mFeet[1]->SetLocalPosition(Vector3(0, right, 0));
        std::set<PC*> before;
        for (PC* c : PC::msPlaybackControllerList) before.insert(c);
        f->PeriodicCall();
        std::vector<std::string> started;
        for (PC* c : PC::msPlaybackControllerList)
            if (!before.count(c))
                for (const char* n : {"step0.wav", "step1.wav", "step2.wav"})
                    if (c->mName == Symbol(n)) started.push_back(n);
        return started;
    }

    Scene* mScene = nullptr;
    Agent* mAgent = nullptr;
    std::vector<Ptr<Node>> mFeet;
};

TEST_F(FootStepsTest, OneStepPerTouchDownAndOneSoundForTwoFeet) {
    FootSteps* f = Make();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mMonitors.GetSize(), 2);   // "tail" names no node
    struct Row { float left, right; size_t sounds; };
    const Row rows[] = {
        {0.06f, 0.07f, 0}, {0.07f, 0.06f, 0}, {0.08f, 0.08f, 0},   // between the thresholds: nothing
        {0.04f, 0.2f, 1},                                          // down after being up: one step
        {0.03f, 0.2f, 0}, {0.07f, 0.2f, 0},                        // still planted below max
        {0.08f, 0.08f, 0}, {0.04f, 0.04f, 1},                      // both feet at once: one sound
    };
    for (const Row& r : rows) EXPECT_EQ(Frame(f, r.left, r.right).size(), r.sounds) << r.left << " " << r.right;
}

TEST_F(FootStepsTest, SoundsPlayInListOrderCyclically) {
    FootSteps* f = Make();
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        Frame(f, 0.2f, 0.2f);
        for (const std::string& s : Frame(f, 0.01f, 0.2f)) order.push_back(s);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"step0.wav", "step1.wav", "step2.wav", "step0.wav"}));
    // Each is an effect sound at the volume adjust, audible at any game speed.
    Frame(f, 0.2f, 0.2f);
    Frame(f, 0.01f, 0.2f);
    PC* last = PC::msPlaybackControllerList.tail();
    EXPECT_TRUE(last->mFlags & PC::eNoTimeSync);
    EXPECT_FLOAT_EQ(last->mContribution, 0.5f);
}

TEST_F(FootStepsTest, APausedSceneKeepsTheFeetsState) {
    FootSteps* f = Make();
    Frame(f, 0.2f, 0.2f);
    mScene->SetTimeScale(0.0f);
    EXPECT_TRUE(Frame(f, 0.01f, 0.01f).empty());
    mScene->SetTimeScale(1.0f);
    EXPECT_EQ(Frame(f, 0.01f, 0.01f).size(), 1u);   // still lifted: it plants now
}

TEST_F(FootStepsTest, TheWalkAnimatorGatesStepsUnlessSwitchedOff) {
    AnimOrChore walk;
    walk.SetFileName("walk.anm");
    for (bool use : {true, false}) {
        SCOPED_TRACE(use);
        FootSteps* f = Make({"module_footsteps.prop", "module_walk_animator.prop"}, [&](PropertySet& p) {
            p.SetKeyValue(WalkAnimator::kForwardKeyName, walk);
            p.SetKeyValue(FootSteps::kUseWalkAnimator, use);
        });
        WalkAnimator* w = WalkAnimator::Get(mAgent);
        ASSERT_TRUE(w && w->GetForwardController());
        w->GetForwardController()->SetContribution(0.5f);
        Frame(f, 0.2f, 0.2f);
        EXPECT_EQ(Frame(f, 0.01f, 0.2f).size(), use ? 0u : 1u);
        w->GetForwardController()->SetContribution(0.95f);
        Frame(f, 0.2f, 0.2f);
        EXPECT_EQ(Frame(f, 0.01f, 0.2f).size(), 1u);
    }
}

}  // namespace
