// The action nodes with something to play or wait on: chores (fade, looping,
// stop), idles in the dialog's own group, a Wait on a rule, blocking scripts
// and threads that sleep, exchanges with an authored or a built chore, and
// jumps to the parent of a chain.
#include <memory>

#include "ConsoleCapture.h"
#include "Animation/Chore.h"
#include "Animation/PlaybackController.h"
#include "DlgRunSupport.h"

namespace dlgrun {
namespace {

class DlgAction : public DlgRunTest {
protected:
    void TearDown() override {
        PlaybackController::TerminateAll();
        DlgRunTest::TearDown();
        PlaybackController::GarbageCollect();
    }
    // An in-memory chore the test owns, under a handle that does not.
    Handle<Chore> MakeChore(const char* name, unsigned flags = 0) {
        mChores.push_back(std::make_unique<Chore>());
        Chore* c = mChores.back().get();
        c->mName = name;
        c->mLength = 1.0f;
        c->mFlags.mFlags |= flags;
        return Handle<Chore>(c, String(name), true);
    }
    static PlaybackController* ControllerAt(int priority) {
        for (PlaybackController* c : PlaybackController::msPlaybackControllerList)
            if (c->mPriority == priority && !(c->mFlags & PlaybackController::eCompleted)) return c;
        return nullptr;
    }

    std::vector<std::unique_ptr<Chore>> mChores;
};

TEST_F(DlgAction, ChoresFadeWhenFlaggedAndALoopingOneHoldsTheDialogUntilStopped) {
    const struct {
        const char* what;
        unsigned choreFlags;
        bool looping;
    } cases[] = {
        {"plain", 0x0, false},
        {"fading", 0x2, false},
        {"looping", 0x0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mDlg.Clear(false);
        mState.Clear();
        LuaRunChunk(L, "log = {}");
        auto* start = Node<DlgNodeStart>("start");
        auto* chore = Node<DlgNodeChore>("chore");
        chore->mChore = MakeChore("c.chore", c.choreFlags);
        chore->mPriority = 321;
        chore->mLooping = c.looping;
        Line({start, chore, Say("after")});
        const int id = Run(start);
        Manager().PeriodicCall();
        PlaybackController* pc = ControllerAt(321);
        ASSERT_NE(pc, nullptr);
        Ptr<PlaybackController> hold(pc);
        EXPECT_EQ((pc->mFlags & PlaybackController::eFadingIn) != 0, c.choreFlags == 0x2);
        if (c.choreFlags == 0x2) {
            EXPECT_FLOAT_EQ(pc->mFadeTime, Chore::GetChoreFadeTime());
            EXPECT_EQ(pc->mFadeStyle, PlaybackController::eFadeLinear);
        }
        EXPECT_EQ((pc->mFlags & PlaybackController::eLooping) != 0, c.looping);
        Manager().PeriodicCall();
        EXPECT_EQ(Log(), "") << "the dialog waits at the chore";
        if (c.looping) {
            Manager().StopDlg(id, true);
            EXPECT_TRUE(pc->mFlags & PlaybackController::eCompleted) << "stopped: stop, end, completed";
            EXPECT_FALSE(pc->mFlags & PlaybackController::eTimeSet) << "a chore node leaves its time alone";
            EXPECT_EQ(Log(), "");
        } else {
            pc->mFlags |= PlaybackController::eCompleted;
            Manager().PeriodicCall();
            EXPECT_EQ(Log(), "after");
        }
        EXPECT_EQ(Count(chore), 1);
    }
}

TEST_F(DlgAction, IdlesPlayInTheDialogsGroupAndStopWithIt) {
    struct Played {
        Symbol group;
        int slot, style;
        float time;
    };
    std::vector<Played> played;
    std::vector<Symbol> stopped;
    bool haveGroup = true;
    GetDlgExecutionServices().PlayIdle = [&](const Symbol& g, int slot, const HandleBase&, int style, float time) {
        played.push_back({g, slot, style, time});
        return haveGroup;
    };
    GetDlgExecutionServices().StopIdleGroup = [&](const Symbol& g) { stopped.push_back(g); };
    const struct {
        const char* what;
        bool override;
        int wantStyle;
        float wantTime;
    } cases[] = {
        {"slot defaults", false, 1, -1.0f},
        {"the node's own", true, 3, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mDlg.Clear(false);
        played.clear();
        stopped.clear();
        auto* start = Node<DlgNodeStart>("start");
        auto* idle = Node<DlgNodeIdle>("idle");
        idle->mIdleSlot = 4;
        idle->mhIdle = MakeChore("idle.chore");
        if (c.override) {
            idle->mOverrideOptionStyle = idle->mOverrideOptionTime = DlgNodeIdle::eOverride;
            idle->mTransitionStyleOverride = 3;
            idle->mTransitionTimeOverride = 2.0f;
        }
        auto* wait = Node<DlgNodeWait>("wait");
        wait->AddCondition(new DlgConditionInput());
        Line({start, idle, wait});
        const int id = Run(start);
        Manager().PeriodicCall();
        Symbol group("DlgContext");
        group.Concat(std::to_string(id).c_str());
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].group, group);
        EXPECT_EQ(played[0].slot, 4);
        EXPECT_EQ(played[0].style, c.wantStyle);
        EXPECT_FLOAT_EQ(played[0].time, c.wantTime);
        EXPECT_TRUE(Manager().FindDlg(id)) << "the idle plays on; the dialog went on to the wait";
        EXPECT_TRUE(stopped.empty());
        Manager().StopDlg(id, true);
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0], group);
    }
    // No group to be had: the node says so and completes.
    mDlg.Clear(false);
    haveGroup = false;
    auto* start = Node<DlgNodeStart>("start");
    Line({start, Node<DlgNodeIdle>("idle"), Say("after")});
    ConsoleCapture console;
    RunFrames(Run(start));
    EXPECT_TRUE(console.Contains("Warning, Idle Node Instance unable to find idle group.  Not initiating idle..."));
    EXPECT_EQ(Log(), "after");
}

TEST_F(DlgAction, AWaitOnARuleHoldsUntilTheRuleHolds) {
    bool holds = false;
    GetDlgExecutionServices().RuleTestConditions = [&](void*) { return holds; };
    auto* start = Node<DlgNodeStart>("start");
    auto* wait = Node<DlgNodeWait>("wait");
    auto* rule = new DlgConditionRule();
    ASSERT_NE(rule->mRule.Get(true), nullptr);
    wait->AddCondition(rule);
    Line({start, wait, Say("after")});
    const int id = Run(start);
    Manager().PeriodicCall();
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "");
    holds = true;
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "after");
    EXPECT_FALSE(Manager().FindDlg(id));
}

TEST_F(DlgAction, ABlockingScriptLetsTheDialogOnWhenItsThreadSleeps) {
    auto* start = Node<DlgNodeStart>("start");
    auto* sleeper = Node<DlgNodeScript>("sleeper");
    sleeper->mScriptText = "Log('sleeping'); SleepTenSeconds(); Log('woken')";
    sleeper->mbBlocking = true;
    Line({start, sleeper, Say("after")});
    lua_register(L, "SleepTenSeconds", [](lua_State* s) {
        ScriptManager::SleepThread(ScriptManager::smpExecutingThread, 10.0f);
        return lua_yield(s, 0);
    });
    const int id = Run(start);
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "sleeping|after") << "only a thread that runs on holds the node";
    EXPECT_FALSE(Manager().FindDlg(id));
}

TEST_F(DlgAction, AnAuthoredExchangeChorePlaysAtTheDialogPriorityUntilItsControllerCompletes) {
    auto* start = Node<DlgNodeStart>("start");
    auto* talk = Node<DlgNodeExchange>("talk");
    talk->mhChore = MakeChore("talk.chore");
    mChores.back()->AddAgent("talker");
    Line({start, talk, Say("after")});
    Map<String, String> remap;
    remap[String("talker")] = String("hero");
    DlgNodeExchange::SetAgentRemap(remap);
    ConsoleCapture console;
    const int id = Run(start);
    Manager().PeriodicCall();
    DlgNodeExchange::ClearAgentRemap();
    EXPECT_TRUE(console.Contains("Remapping chore agent \"talker\" to world agent \"hero\""))
        << "played with the shared remap";
    PlaybackController* pc = ControllerAt(DlgConstants::kDlgChorePriority);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->mPriority, 9900);
    Ptr<PlaybackController> hold(pc);
    EXPECT_FALSE(pc->mFlags & 0x1000000) << "an authored chore is no generated one";
    EXPECT_FALSE(pc->mFlags & PlaybackController::eLooping);
    EXPECT_EQ(Manager().mCurChoreInstanceID, UID::Generator::UninitUID()) << "set back after the chore was made";
    EXPECT_FALSE(console.Contains("Generating temp chore"));
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "");
    pc->mFlags |= PlaybackController::eCompleted;
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "after") << "done at the first update after the controller completed";
    EXPECT_FALSE(pc->mFlags & PlaybackController::eTimeSet) << "a completed controller is not stopped again";
    EXPECT_FALSE(Manager().FindDlg(id));
    EXPECT_EQ(Count(talk), 1);
}

TEST_F(DlgAction, TheBuiltChoreIsAnnouncedWithTheNodesName) {
    const bool keep = Symbol::KeepsDebugStrings();
    Symbol::SetKeepDebugStrings(true);
    auto* start = Node<DlgNodeStart>("start");
    auto* talk = Node<DlgNodeExchange>("talk", "greeting");
    talk->mEntries.Push_Back({1, DlgNodeExchange::eLine});
    Line({start, talk});
    Symbol::SetKeepDebugStrings(keep);
    ConsoleCapture console;
    Run(start);
    Manager().PeriodicCall();
    EXPECT_TRUE(console.Contains("Generating temp chore for Dialog Exchange Node \"intro.dlog: greeting\""))
        << ::testing::PrintToString(console.lines);
}

TEST_F(DlgAction, AJumpToTheParentGoesBackToTheChoicesThatLedThere) {
    auto* start = Node<DlgNodeStart>("start");
    auto* choices = Node<DlgNodeChoices>("choices");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({start, choices, wait});
    auto* again = Say("again");
    auto* back = Node<DlgNodeJump>("back");
    back->mJumpTargetClass = DlgNodeJump::eToParent;
    back->mJumpBehavior = DlgNodeJump::eJumpAndExecute;
    Line({again, back});
    auto* choice = AddChild<DlgChoice>(choices->mChoices, "pick", "pick", again->GetID());
    Hang(choice, again);
    choice->AddCondition(new DlgConditionInput());
    mDlg.UpdateChildLookupMap();
    const int id = Run(start);
    Manager().PeriodicCall();
    std::vector<Ptr<DlgChoiceInstance>> offered;
    DlgNodeInstanceChoices::GetActiveChoices(Manager().FindDlg(id).get(), offered);
    ASSERT_EQ(offered.size(), 1u);
    DlgConditionInstanceInput::SetSatisfied(offered[0]->GetInputID(), true);
    offered.clear();
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "again");
    EXPECT_EQ(Count(choices), 2) << "the jump went back to the Choices node";
    DlgNodeInstanceChoices::GetActiveChoices(Manager().FindDlg(id).get(), offered);
    EXPECT_EQ(offered.size(), 1u) << "which offers its choice again";

    // A chain that no node owns has no parent: the jump says so and waits.
    mDlg.Clear(false);
    auto* top = Node<DlgNodeStart>("top");
    auto* up = Node<DlgNodeJump>("up");
    up->mJumpTargetClass = DlgNodeJump::eToParent;
    up->mJumpBehavior = DlgNodeJump::eJumpAndExecute;
    Line({top, up, Say("never")});
    ConsoleCapture console;
    const int lost = Run(top);
    RunFrames(lost, 3);
    EXPECT_TRUE(console.Contains("Error attempting to jump to parent of node with id \""));
    EXPECT_TRUE(console.Contains("\" - parent not found"));
    EXPECT_TRUE(Manager().FindDlg(lost)) << "the dialog waits at the jump";
    EXPECT_EQ(Log(), "again");
}

}  // namespace
}  // namespace dlgrun
