// Contexts and the event queue: priority order against a reference model,
// saved queue state, shared run-time data, counts and ids.
#include <algorithm>
#include <random>

#include "ConsoleCapture.h"
#include "DlgRunSupport.h"

namespace dlgrun {
namespace {

// The queue's order written from its rule alone: descending priority,
// first come first among equals.
std::vector<int> ReferenceOrder(const std::vector<int>& priorities) {
    std::vector<int> order(priorities.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = (int)i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return priorities[a] > priorities[b]; });
    return order;
}

TEST(DlgEventQueue, InsertsByPriorityLikeTheReferenceModel) {
    std::mt19937 rng(7);
    const int kinds[] = {500, 1000, 2000, 500, 700};
    for (int round = 0; round < 200; ++round) {
        DlgEventQueue q;
        std::vector<int> priorities;
        const int n = 1 + (int)(rng() % 12);
        for (int i = 0; i < n; ++i) {
            priorities.push_back(kinds[rng() % 5]);
            // The posting order travels in the node id of each event.
            q.PostEvent(DlgEvent::eJump, priorities.back())->mJumpToNodeID = Id(std::to_string(i).c_str());
        }
        const std::vector<int> want = ReferenceOrder(priorities);
        ASSERT_EQ(q.GetCount(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(q.GetEvent(i)->mJumpToNodeID, Id(std::to_string(want[i]).c_str())) << "round " << round;
    }
}

TEST(DlgEventQueue, TheSpecifiedExampleAndTheFront) {
    DlgEventQueue q;
    q.PostEvent(DlgEvent::eJump, 500)->mJumpToNodeID = Id("a");
    q.PostEvent(DlgEvent::eReturn, 500)->mJumpToNodeID = Id("b");
    q.PostEvent(DlgEvent::eExit, 1000);
    EXPECT_EQ(q.GetFrontEvent()->mKind, DlgEvent::eExit);
    q.PostEvent(DlgEvent::eHalt, 2000);
    EXPECT_EQ(q.GetFrontEvent()->mKind, DlgEvent::eHalt);
    ASSERT_TRUE(q.PopFrontEvent());
    ASSERT_TRUE(q.PopFrontEvent());
    EXPECT_EQ(q.GetFrontEvent()->mJumpToNodeID, Id("a"));
    ASSERT_TRUE(q.PopFrontEvent());
    EXPECT_EQ(q.GetFrontEvent()->mJumpToNodeID, Id("b"));
    ASSERT_TRUE(q.PopFrontEvent());
    EXPECT_FALSE(q.PopFrontEvent());
}

using DlgContextTest = DlgRunTest;

TEST_F(DlgContextTest, RestoringTheQueueBringsBackTheJumpAndDropsTheHalt) {
    Ptr<DlgContext> c = Context();
    DlgEvent* jump = c->GetEventQueue()->PostEvent(DlgEvent::eJump, 500);
    jump->mJumpToNodeID = Id("target");
    jump->mhJumpToDlg = mhDlg;
    jump->mbHasPending = true;
    jump->mPending = {{Id("after"), mhDlg}};
    ContextSavedState* saved = c->SaveContextState();
    c->GetEventQueue()->Clear();
    c->GetEventQueue()->PostEvent(DlgEvent::eHalt, 2000);
    EXPECT_TRUE(c->IsHalted());
    c->RestoreContextState(saved);
    DlgContext::FreeContextState(saved);
    EXPECT_FALSE(c->IsHalted());
    ASSERT_EQ(c->GetEventQueue()->GetCount(), 1);
    const DlgEvent* back = c->GetEventQueue()->GetFrontEvent();
    EXPECT_EQ(back->mJumpToNodeID, Id("target"));
    EXPECT_TRUE(back->mhJumpToDlg == mhDlg);
    ASSERT_EQ(back->mPending.size(), 1u);
    EXPECT_EQ(back->mPending[0].mID, Id("after"));
}

TEST_F(DlgContextTest, CopiesShareRunTimeDataButCountThemselves) {
    Ptr<DlgContext> a = Context();
    Ptr<DlgContext> b = new DlgContext(*a, Handle<Dlg>());
    Ptr<DlgContext> c = new DlgContext(*a);
    // Each copy starts its own count: dropping one leaves the others alive.
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(c->GetRefCount(), 1);
    a->GetInstanceProps()->SetKeyValue(DlgConstants::keyContextPaused, true);
    bool paused = false;
    ASSERT_TRUE(c->GetInstanceProps()->GetKeyValue(DlgConstants::keyContextPaused, paused, PropertySet::eSearchLocal));
    EXPECT_TRUE(paused);
    EXPECT_EQ(a->GetEventQueue(), b->GetEventQueue());
    EXPECT_EQ(a->GetID(), c->GetID());
    c = nullptr;
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(DlgContextTest, UniqueSymbolCountsAndRemainingNodes) {
    Ptr<DlgContext> c = Context();
    c->miUniqueID = 7;
    EXPECT_EQ(c->GetUniqueContextSymbol(), Symbol("DlgContext7"));

    EXPECT_EQ(c->GetIDExecutionCount(Id("never")), 0);
    EXPECT_EQ(c->GetStateExecutionCountMap(false), nullptr) << "a read creates no entry";
    c->IncrementIDExecutionCount(Id("once"));
    EXPECT_EQ(c->GetIDExecutionCount(Id("once")), 1);
    EXPECT_EQ(c->GetStateExecutionCountMap(false)->size(), 1u);

    EXPECT_EQ(c->DecrementRemainingNodesCount(), DlgContext::msInfiniteNodeCountRemaining);
    c->SetRemainingNodesCount(2);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(c->DecrementRemainingNodesCount());
    EXPECT_EQ(seen, (std::vector<int>{1, 0, -1, -2}));
}

TEST_F(DlgContextTest, AStateSetOutsideSaveGamesIsReported) {
    PropertySet plain;
    PropertySet* set = &plain;
    UID::Generator* gen = nullptr;
    ConsoleCapture console;
    Ptr<DlgContext> c = new DlgContext(mhDlg, DlgContext::eModeRun, gen, set);
    EXPECT_TRUE(console.Contains("Warning, DlgContext created with instance properties not flagged as runtime "
                                 "props.  Dialog using this context will not affect save games."));
    EXPECT_EQ(gen, &DlgManager::GetIDGenerator());
}

}  // namespace
}  // namespace dlgrun
