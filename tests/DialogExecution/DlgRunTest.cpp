// Running dialogs: the instance loop, the manager's pass, callbacks,
// stops, pauses, jumps and the nested runs of Jump and Conditional nodes.
#include "ConsoleCapture.h"
#include "Animation/PlaybackController.h"
#include "DialogGraph/DlgGraphServices.h"
#include "DlgRunSupport.h"

namespace dlgrun {
namespace {

using DlgRun = DlgRunTest;

TEST_F(DlgRun, InvisibleNodesAreSkippedAndTheExitEndsTheInstance) {
    auto* start = Node<DlgNodeStart>("start");
    auto* a = Say("a");
    auto* notes = Node<DlgNodeNotes>("notes");
    notes->mVisCond.mScriptVisCond = "Log('notes tested') return false";
    auto* b = Say("b");
    auto* exit = Node<DlgNodeExit>("exit");
    Line({start, a, notes, b, exit});
    DlgCallbacks::SetNodeBeginLuaCallback(DlgConstants::eDlgNodeNotes, "Log");
    const int id = Run(start);
    Ptr<DlgInstance> i = Manager().FindDlg(id);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->GetStatus(), DlgInstance::eNotStarted);
    EXPECT_EQ(i->Update(), DlgInstance::eYielded) << "the Exit waits for its event";
    EXPECT_EQ(Log(), "a|notes tested|b") << "Notes tested, never begun";
    const DlgEvent* e = i->GetEventQueue()->GetFrontEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mKind, DlgEvent::eExit);
    EXPECT_EQ(e->mPriority, 1000);
    Flags flags;
    Manager().GetEventFlags(flags);
    EXPECT_TRUE(i->ProcessEvents(flags));
    EXPECT_EQ(i->Update(), DlgInstance::eFinished);
    EXPECT_EQ(Count(start), 1);
    EXPECT_EQ(Count(notes), 0);
    EXPECT_EQ(Count(exit), 1);
}

TEST_F(DlgRun, ARunBeginsAndEndsOnceWithCallbacksAndNodeCalls) {
    auto* start = Node<DlgNodeStart>("start");
    auto* text = Node<DlgNodeText>("text");
    auto* exit = Node<DlgNodeExit>("exit");
    Line({start, text, exit});
    LuaRunChunk(L, "function Begin(id) Log('begin', id) end function End(id) Log('end', id) end");
    DlgCallbacks::cbDlgBegin.AddCallback(String("Begin"));
    DlgCallbacks::cbDlgEnd.AddCallback(String("End"));
    DlgCallbacks::SetNodeBeginLuaCallback(DlgConstants::eDlgNodeText, "Log");
    DlgCallbacks::SetNodeEndLuaCallback(DlgCallbacks::kAllNodeClasses, "Log");
    const int id = Run(start);
    EXPECT_EQ(RunFrames(id), 1) << "everything completes within one pass";
    const std::string node = "dlg_id: " + std::to_string(text->GetID().GetCRC());
    const std::string idText = std::to_string(id);
    // The begin call sees the count before the execution, the end call after.
    EXPECT_EQ(Log(), "begin," + idText + "|intro.dlog,dlg_id: " + std::to_string(start->GetID().GetCRC()) + "," +
                         idText + ",1|intro.dlog," + node + "," + idText + ",0|intro.dlog," + node + "," + idText +
                         ",1|end," + idText);
}

TEST_F(DlgRun, TwoJumpsThatNeverYieldAreEndedAtTheTwentyFifthUpdate) {
    auto* start = Node<DlgNodeStart>("start");
    auto* ping = Node<DlgNodeJump>("ping");
    auto* pong = Node<DlgNodeJump>("pong");
    auto* counter = Node<DlgNodeText>("counter");
    ping->mJumpToName = Symbol("counter");
    pong->mJumpToName = Symbol("ping");
    Line({start, ping});
    Line({counter, pong});
    const int id = Run(start);
    Manager().PeriodicCall();
    EXPECT_FALSE(Manager().FindDlg(id));
    // Every other taken jump lands on the counter: 12 before the 25th.
    EXPECT_EQ(Count(counter), 12);
}

TEST_F(DlgRun, StopsInsideThePassWaitForItsEnd) {
    auto* start = Node<DlgNodeStart>("start");
    auto* script = Node<DlgNodeScript>("stop");
    auto* after = Say("after");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({start, script, after, wait});
    const int id = Run(start);
    script->mScriptText = String("DlgStopFromScript(") + std::to_string(id).c_str() + ")";
    lua_pushcfunction(L, [](lua_State* s) {
        DlgManager::GetManager()->StopDlg((int)lua_tonumber(s, 1), true);
        lua_pushboolean(s, DlgManager::GetManager()->FindDlg((int)lua_tonumber(s, 1)) != nullptr);
        lua_setglobal(s, "stillThere");
        return 0;
    });
    lua_setglobal(L, "DlgStopFromScript");
    Manager().PeriodicCall();
    EXPECT_EQ(LuaRunChunk(L, "return tostring(stillThere)"), "true") << "deferred while in the pass";
    EXPECT_EQ(Log(), "after");
    EXPECT_FALSE(Manager().FindDlg(id)) << "carried out after the pass";
}

TEST_F(DlgRun, StoppedBetweenPassesTheInstanceLeavesAtTheNextPassEnd) {
    auto* start = Node<DlgNodeStart>("start");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({start, wait});
    const int id = Run(start);
    Manager().PeriodicCall();
    Manager().DlgExecutor::StopDlg(id, false);
    Ptr<DlgInstance> i = Manager().FindDlg(id);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->GetCurNodeInstance(), nullptr) << "the node instance is stopped at once";
    Manager().PeriodicCall();
    EXPECT_FALSE(Manager().FindDlg(id));
}

TEST_F(DlgRun, PausedDialogsWaitButTheirStandingChoicesAreStillTaken) {
    auto* start = Node<DlgNodeStart>("start");
    auto* choices = Node<DlgNodeChoices>("choices");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({start, choices, wait});
    auto* picked = Say("picked");
    AddChild<DlgChoice>(choices->mChoices, "c1", "c1", picked->GetID());
    Hang(choices->mChoices.GetChild(0), picked);
    mDlg.UpdateChildLookupMap();
    const int id = Run(start);
    Manager().PauseDlg(id);
    Manager().PeriodicCall();
    EXPECT_EQ(Count(start), 0) << "a paused dialog is not updated";
    Manager().ResumeDlg(id);
    Manager().PeriodicCall();   // offers the choice (no conditions) and waits
    Manager().PauseDlg(id);
    Manager().PeriodicCall();   // paused: the choice is taken all the same
    Ptr<DlgInstance> i = Manager().FindDlg(id);
    ASSERT_TRUE(i);
    ASSERT_NE(i->GetEventQueue()->GetFrontEvent(), nullptr);
    EXPECT_EQ(i->GetEventQueue()->GetFrontEvent()->mJumpToNodeID, picked->GetID());
    Manager().ResumeDlg(id);
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "picked");
}

TEST_F(DlgRun, EvaluationFindsTheFirstTextAndCountsNothingEvenThroughJumps) {
    auto* start = Node<DlgNodeStart>("start");
    auto* jump = Node<DlgNodeJump>("jump");
    jump->mJumpToName = Symbol("far");
    auto* far = Node<DlgNodeNotes>("far");
    auto* first = Node<DlgNodeText>("first");
    auto* second = Node<DlgNodeText>("second");
    Line({start, jump});
    Line({far, first, second});
    Ptr<DlgContext> c = Context();
    // A waiting event of lower priority than the walk's own jumps.
    c->GetEventQueue()->PostEvent(DlgEvent::eJump, 100)->mJumpToNodeID = Id("kept");
    const NodeAndDlg found = Manager().EvaluateDlg(c, Handle<Dlg>(), CriteriaFor(12), start->GetID(), false);
    EXPECT_EQ(found.mpNode, first);
    EXPECT_EQ(c->GetEventQueue()->GetCount(), 1) << "the queue is as it was";
    EXPECT_EQ(c->GetEventQueue()->GetFrontEvent()->mJumpToNodeID, Id("kept"));
    for (DlgNode* n : std::initializer_list<DlgNode*>{start, jump, first})
        EXPECT_EQ(Count(n), 0);
    EXPECT_EQ(Manager().GetNumInstances(), 0);
    // Text rendering counts the kinds that count, the Jump among them.
    Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(12), Symbol("start"), true);
    EXPECT_EQ(Count(start), 1);
    EXPECT_EQ(Count(jump), 1);
    EXPECT_EQ(Count(first), 1);
    EXPECT_EQ(Count(second), 0) << "the finder halts at the first";
}

TEST_F(DlgRun, JumpBehaviours) {
    // eToName into a second dialog carries that dialog.
    Dlg other;
    Handle<Dlg> hOther(&other, String("other.dlog"), true);
    auto* there = AddNode<DlgNodeText>(other, "there", "there");
    there->Initialize();
    auto* start = Node<DlgNodeStart>("start");
    auto* away = Node<DlgNodeJump>("away");
    away->mJumpToName = Symbol("there");
    away->mhJumpToDlg = hOther;
    Line({start, away});
    Manager().RunDlg(Context(), start->GetID(), true);
    Ptr<DlgInstance> i = Manager().GetSingleActiveInstance();
    ASSERT_TRUE(i);
    Manager().PeriodicCall();
    EXPECT_EQ(Context()->GetIDExecutionCount(there->GetID()), 1);
    EXPECT_EQ(Manager().GetNumInstances(), 0);
}

TEST_F(DlgRun, ExecuteAndReturnResumesAfterTheJumpAndReturnEndsTheNestedRun) {
    auto* start = Node<DlgNodeStart>("start");
    auto* call = Node<DlgNodeJump>("call");
    call->mJumpToName = Symbol("sub");
    call->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    auto* back = Say("back");
    Line({start, call, back});
    auto* sub = Say("sub");
    auto* ret = Node<DlgNodeJump>("ret");
    ret->mJumpBehavior = DlgNodeJump::eReturn;
    auto* never = Say("never");
    Line({sub, ret, never});
    const int id = Run(start);
    RunFrames(id);
    EXPECT_EQ(Log(), "sub|back");
    EXPECT_FALSE(Manager().FindDlg(id));
}

TEST_F(DlgRun, ATopLevelReturnCompletesOnTheNextUpdate) {
    auto* start = Node<DlgNodeStart>("start");
    auto* ret = Node<DlgNodeJump>("ret");
    ret->mJumpBehavior = DlgNodeJump::eReturn;
    auto* after = Say("after");
    Line({start, ret, after});
    const int id = Run(start);
    Ptr<DlgInstance> i = Manager().FindDlg(id);
    EXPECT_EQ(i->Update(), DlgInstance::eYielded);
    Flags flags;
    Manager().GetEventFlags(flags);
    EXPECT_FALSE(i->ProcessEvents(flags)) << "the manager takes no returns";
    EXPECT_EQ(i->Update(), DlgInstance::eFinished);
    EXPECT_EQ(i->GetEventQueue()->GetCount(), 0);
    EXPECT_EQ(Log(), "after");
}

TEST_F(DlgRun, AnExitInsideANestedRunEndsTheOuterDialog) {
    auto* start = Node<DlgNodeStart>("start");
    auto* call = Node<DlgNodeJump>("call");
    call->mJumpToName = Symbol("sub");
    call->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    auto* never = Say("never");
    Line({start, call, never});
    auto* sub = Node<DlgNodeText>("sub");
    auto* exit = Node<DlgNodeExit>("exit");
    Line({sub, exit});
    const int id = Run(start);
    Manager().PeriodicCall();
    EXPECT_FALSE(Manager().FindDlg(id));
    EXPECT_EQ(Log(), "");
}

TEST_F(DlgRun, StoppingADialogStopsTheRunItsJumpStarted) {
    auto* start = Node<DlgNodeStart>("start");
    auto* call = Node<DlgNodeJump>("call");
    call->mJumpToName = Symbol("talk");
    call->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    Line({start, call});
    auto* talk = Node<DlgNodeExchange>("talk");
    talk->mEntries.Push_Back({1, DlgNodeExchange::eLine});
    talk->GetLineCollection()->mLines[1].mLangResProxy.mID = 5;
    ConsoleCapture console;
    const int id = Run(start);
    Manager().PeriodicCall();
    // The node's name is a symbol: its text shows where the symbol table keeps it.
    EXPECT_TRUE(console.Contains("Generating temp chore for Dialog Exchange Node \"intro.dlog: "))
        << ::testing::PrintToString(console.lines);
    PlaybackController* playing = nullptr;
    for (PlaybackController* c : PlaybackController::msPlaybackControllerList)
        if (c->mFlags & 0x1000000) playing = c;
    ASSERT_NE(playing, nullptr);
    Ptr<PlaybackController> hold(playing);
    EXPECT_FALSE(playing->mFlags & PlaybackController::eCompleted);
    Manager().StopDlg(id, true);
    EXPECT_TRUE(playing->mFlags & PlaybackController::eCompleted) << "the nested exchange's chore is stopped";
    EXPECT_TRUE(playing->mFlags & PlaybackController::eTimeSet);
}

TEST_F(DlgRun, TheFirstVisibleCaseWinsAndADyingCaseIsTakenOnce) {
    auto* start = Node<DlgNodeStart>("start");
    auto* cond = Node<DlgNodeConditional>("cond");
    Line({start, cond});
    auto* a = Say("a");
    auto* b = Say("b");
    auto* c = Say("c");
    AddChild<DlgConditionalCase>(cond->mCases, "ca", "ca", a->GetID());
    AddChild<DlgConditionalCase>(cond->mCases, "cb", "cb", b->GetID());
    AddChild<DlgConditionalCase>(cond->mCases, "cc", "cc", c->GetID());
    cond->mCases.GetChild(0)->mVisCond.mScriptVisCond = "false";
    cond->mCases.GetChild(1)->mVisCond.mbDiesOff = true;
    cond->mCases.GetChild(2)->mVisCond.mScriptVisCond = "Log('c tested') return true";
    mDlg.UpdateChildLookupMap();
    // Text rendering passes the case without killing it.
    Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(9), start->GetID(), true);
    RunFrames(Run(start));
    RunFrames(Run(start));
    // Had the rendering pass executed b, the first run would take c.
    EXPECT_EQ(Log(), "b|c tested|c");
}

TEST_F(DlgRun, DownstreamConditionsHideANodeWithNothingOfTheKindAhead) {
    auto* start = Node<DlgNodeStart>("start");
    auto* gate = Say("gate");
    gate->mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 0x800;   // Text ahead
    auto* notes = Node<DlgNodeNotes>("notes");
    Line({start, gate, notes});
    RunFrames(Run(start));
    EXPECT_EQ(Log(), "");
    auto* text = Node<DlgNodeText>("text");
    Line({notes, text});
    RunFrames(Run(start));
    EXPECT_EQ(Log(), "gate");
}

TEST_F(DlgRun, DieOffSurvivesASavedStateAndEvaluationsLeaveItAlone) {
    auto* start = Node<DlgNodeStart>("start");
    auto* once = Say("once");
    once->mVisCond.mbDiesOff = true;
    Line({start, once});
    Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(5), start->GetID(), false);
    RunFrames(Run(start));
    RunFrames(Run(start));
    EXPECT_EQ(Log(), "once");
    // The state set as a save game writes and reads it.
    const std::string bytes = Write(mState);
    PropertySet loaded;
    ASSERT_TRUE(Read(bytes, loaded));
    mState.Clear();
    RunFrames(Run(start));
    EXPECT_EQ(Log(), "once|once") << "cleared state: visible again";
    mState = loaded;
    mState.mPropertyFlags |= PropertySet::eRuntimeProperties;
    RunFrames(Run(start));
    EXPECT_EQ(Log(), "once|once");
    EXPECT_EQ(Context()->GetIDExecutionCount(start->GetID()), 3) << "two saved runs and this one";
}

TEST_F(DlgRun, TurningTheSystemOnAtRunTimeCreatesTheManager) {
    DlgManager::Shutdown();
    ASSERT_EQ(DlgManager::GetManager(), nullptr);
    DlgUtils::ResetDialog20Enabled();
    GetDlgGraphServices().InitializeDlgManager = &DlgManager::Initialize;
    DlgUtils::Dialog20SetEnabled(true);
    GetDlgGraphServices().InitializeDlgManager = nullptr;
    EXPECT_NE(DlgManager::GetManager(), nullptr);
}

TEST_F(DlgRun, ADialogStartedDuringAPassIsUpdatedInThatPassWhenItLiesAhead) {
    auto* start = Node<DlgNodeStart>("start");
    auto* starter = Node<DlgNodeScript>("starter");
    starter->mScriptText = "StartOthers()";
    Line({start, starter});
    auto* other = Node<DlgNodeStart>("other");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({other, wait});
    static Handle<Dlg>* sDlg;
    static DlgNode* sOther;
    static std::vector<int>* sStarted;
    std::vector<int> started;
    sDlg = &mhDlg;
    sOther = other;
    sStarted = &started;
    lua_register(L, "StartOthers", [](lua_State*) -> int {
        for (int i = 0; i < 8; ++i)
            sStarted->push_back(Manager().RunDlg(new DlgContext(*sDlg, DlgContext::eModeRun), sOther->GetID(), false));
        return 0;
    });
    const int id = Run(start);
    const DlgInstance* starterInstance = Manager().FindDlg(id).get();
    Manager().PeriodicCall();
    ASSERT_EQ(started.size(), 8u);
    for (int s : started) {
        Ptr<DlgInstance> i = Manager().FindDlg(s);
        ASSERT_TRUE(i);
        const bool ahead = std::less<const DlgInstance*>()(starterInstance, i.get());
        EXPECT_EQ(i->GetStatus() != DlgInstance::eNotStarted, ahead) << "reached in the pass exactly when ahead";
    }
    EXPECT_FALSE(Manager().FindDlg(id));
}

// Instances take their context's id, so two runs of one context share it:
// each lookup answers the first of them in the set's order, and removing one
// leaves the other findable (among other dialogs, so the set is not trivial).
TEST_F(DlgRun, RunsSharingAnIdAreFoundAndRemovedOneAtATimeInTheSetsOrder) {
    auto* start = Node<DlgNodeStart>("start");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({start, wait});
    std::vector<int> others;
    for (int i = 0; i < 5; ++i) others.push_back(Run(start));
    Ptr<DlgContext> shared = Context();
    const int id = Manager().RunDlg(shared, start->GetID(), false);
    ASSERT_EQ(Manager().RunDlg(shared, start->GetID(), false), id);
    for (int i = 0; i < 5; ++i) others.push_back(Run(start));
    ASSERT_EQ(Manager().GetNumInstances(), 12);
    std::vector<const DlgInstance*> sharing;
    for (const Ptr<DlgInstance>& i : Manager().GetInstances())
        if (i->GetID() == id) sharing.push_back(i.get());
    ASSERT_EQ(sharing.size(), 2u) << "in the set's order";
    EXPECT_EQ(Manager().FindDlg(id).get(), sharing[0]);
    Manager().RemoveDlg(id);
    EXPECT_EQ(Manager().FindDlg(id).get(), sharing[1]);
    Manager().StopDlg(id, true);
    EXPECT_FALSE(Manager().FindDlg(id));
    EXPECT_EQ(Manager().GetNumInstances(), 10);
    for (int other : others) EXPECT_TRUE(Manager().FindDlg(other)) << other;
    Manager().PeriodicCall();
    EXPECT_EQ(Manager().GetNumInstances(), 10) << "the others still wait";
}

TEST_F(DlgRun, InitializeAndShutdownActOnlyForTheRunningSystem) {
    DlgManager::Shutdown();
    EXPECT_TRUE(DlgNode::msNodeClasses.empty());
    DlgUtils::ResetDialog20Enabled();
    ASSERT_FALSE(DlgUtils::Dialog20Enabled()) << "no settings file: the classic system";
    DlgManager::Initialize();
    EXPECT_EQ(DlgManager::GetManager(), nullptr);
    EXPECT_TRUE(DlgNode::msNodeClasses.empty()) << "no kinds registered for a system that does not run";
    // A tool's kinds stay when there is no manager to shut down.
    DialogGraph_RegisterClasses();
    DlgManager::Shutdown();
    EXPECT_EQ(DlgNode::msNodeClasses.size(), 15u);
    DlgUtils::Dialog20SetEnabled(true);
    DlgManager::Initialize();
    ASSERT_NE(DlgManager::GetManager(), nullptr);
    EXPECT_EQ(DlgNode::msNodeClasses.size(), 15u) << "registered once";
    EXPECT_EQ(DlgChild::msChildClasses.size(), 5u);
}

TEST_F(DlgRun, SceneChangesStopEveryDialogAndClearTheRemap) {
    auto* start = Node<DlgNodeStart>("start");
    auto* wait = Node<DlgNodeWait>("wait");
    wait->AddCondition(new DlgConditionInput());
    Line({start, wait});
    Run(start);
    Run(start);
    Map<String, String> remap;
    remap[String("a")] = String("b");
    DlgNodeExchange::SetAgentRemap(remap);
    DlgManager::OnChangeScenes();
    EXPECT_EQ(Manager().GetNumInstances(), 0);
    EXPECT_TRUE(DlgNodeExchange::GetAgentRemap().empty());
}

}  // namespace
}  // namespace dlgrun
