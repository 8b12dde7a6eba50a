// The classic dialog run time: items' playback modes over repeated runs,
// the user-interface callback order of a two-branch dialog, background-chore
// requests stacked per chore name, the manager's queue and instance ids, and
// requests made from callbacks while the manager walks its instances.
#include "ClassicDialogFixture.h"

#include <algorithm>
#include <set>

namespace {

class DialogRunTest : public ClassicDialogFixture {
protected:
    // Runs the solo item once to its end; the index of the exchange it played, or -1 when it was not offered.
    int PlaySoloOnce(const char* name) {
        const size_t before = UIEvents().size();
        const int id = DialogManager::msDialogManager.RunDialog(mhRes, name, "");
        EXPECT_GT(id, 0);
        EXPECT_TRUE(RunUntilGone(id));
        for (size_t i = before; i < UIEvents().size(); ++i)
            if (UIEvents()[i].rfind("exchange begin ", 0) == 0) return std::stoi(UIEvents()[i].substr(15));
        return -1;
    }
};

TEST_F(DialogRunTest, EachPlaybackModeOverRepeatedRuns) {
    struct Case {
        int mode;
        std::vector<int> want;   // empty: checked by the rule below
    } cases[] = {
        {DialogItem::EnumPlaybackMode::eSequentialLooping, {0, 1, 2, 0, 1, 2, 0}},
        {DialogItem::EnumPlaybackMode::eSequentialRepeatFinal, {0, 1, 2, 2, 2, 2, 2}},
        {DialogItem::EnumPlaybackMode::eSequentialDieOff, {0, 1, 2, -1, -1, -1, -1}},
        {DialogItem::EnumPlaybackMode::eFirstThenShuffleRepeatRemaining, {0, 0, 0, 0, 0, 0, 0}},
        {DialogItem::EnumPlaybackMode::eShuffleRepeatAll, {}},
        {DialogItem::EnumPlaybackMode::eShuffleRepeatFinal, {}},
        {DialogItem::EnumPlaybackMode::eShuffleDieOff, {}},
    };
    std::srand(7);
    for (const Case& c : cases) {
        const std::string name = "solo" + std::to_string(c.mode);
        Solo(name.c_str(), 3, c.mode);
        Link();
        std::vector<int> got;
        for (int run = 0; run < 12; ++run) got.push_back(PlaySoloOnce(name.c_str()));
        SCOPED_TRACE(DialogItem::EnumPlaybackMode::Name(c.mode));
        if (!c.want.empty()) {
            got.resize(c.want.size());
            EXPECT_EQ(got, c.want);
            continue;
        }
        if (c.mode == DialogItem::EnumPlaybackMode::eShuffleRepeatAll) {
            // Cycles of three play each exchange once; a cycle never begins with the one that ended the last.
            for (int cycle = 0; cycle < 4; ++cycle) {
                std::set<int> seen(got.begin() + cycle * 3, got.begin() + cycle * 3 + 3);
                EXPECT_EQ(seen, (std::set<int>{0, 1, 2})) << "cycle " << cycle;
                if (cycle) {
                    EXPECT_NE(got[(size_t)cycle * 3], got[(size_t)cycle * 3 - 1]);
                }
            }
        } else if (c.mode == DialogItem::EnumPlaybackMode::eShuffleRepeatFinal) {
            EXPECT_EQ((std::set<int>{got[0], got[1]}), (std::set<int>{0, 1}));
            for (size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i], 2);
        } else {
            EXPECT_EQ((std::set<int>{got[0], got[1], got[2]}), (std::set<int>{0, 1, 2}));
            for (size_t i = 3; i < got.size(); ++i) EXPECT_EQ(got[i], -1);   // no longer offered
        }
    }
}

// The whole order of the interface callbacks: the start branch's enter item,
// a choice that jumps to a second branch, a choice there that leaves it, and
// back in the first branch a choice that ends the dialog.
TEST_F(DialogRunTest, CallbackOrderOfATwoBranchDialog) {
    DialogDialog* d = Dialog("talk");
    DialogBranch* start = Branch(d, "start");
    DialogBranch* second = Branch(d, "second");
    Add(start->mEnterItems, Item("hello"));
    DialogItem* jump = Item("ask");
    jump->mBranchLink = "second";
    DialogItem* bye = Item("bye");
    bye->mExitTrigger = 2;
    Add(start->mItems, jump);
    Add(start->mItems, bye);
    DialogItem* back = Item("back");
    back->mExitTrigger = 1;
    Add(second->mItems, back);
    Link();

    DialogManager& m = DialogManager::msDialogManager;
    const int id = m.RunDialog(mhRes, "talk", "");
    // Chooses once the branch offers its choices anew.
    size_t offers = 0;
    auto choose = [&](int n) {
        auto count = [] { return (size_t)std::count_if(UIEvents().begin(), UIEvents().end(), [](const std::string& e) {
                              return e.rfind("choices", 0) == 0;
                          }); };
        for (int i = 0; i < 20 && count() == offers; ++i) Frame();
        offers = count();
        ASSERT_TRUE(Current(id));
        ASSERT_GT(Current(id)->GetNumItemChoices(), n);
        Current(id)->SelectItem(n);
    };
    choose(0);
    choose(0);
    choose(1);
    ASSERT_TRUE(RunUntilGone(id));
    const std::string i = std::to_string(id);
    const std::vector<std::string> want = {
        "dlg begin " + i,   "branch begin start", "item begin hello", "exchange begin 0", "exchange end",
        "item end hello",   "choices ask,bye",    "item begin ask",   "exchange begin 0", "exchange end",
        "item end ask",     "branch begin second", "choices back",    "item begin back",  "exchange begin 0",
        "exchange end",     "item end back",      "branch end second", "choices ask,bye", "item begin bye",
        "exchange begin 0", "exchange end",       "item end bye",     "branch end start", "dlg end " + i,
    };
    EXPECT_EQ(UIEvents(), want);
}

TEST_F(DialogRunTest, BackgroundChoresStackPerChoreName) {
    for (const char* name : {"room.chore", "music.chore"}) mpCache->AddCachedObject(name, new Chore());
    DialogInstance inst(mhRes, {});
    inst.mInstanceID = 9;
    struct Step {
        bool add;
        const char* chore;
        int priority;
        int wantRoomPriority;   // 0: no controller for room.chore
        size_t wantChores;
    } steps[] = {
        {true, "room.chore", -998, -998, 1},  {true, "room.chore", -978, -978, 1}, {true, "music.chore", -958, -978, 2},
        {false, "room.chore", 0, -998, 2},    {false, "room.chore", 0, 0, 1},       {false, "room.chore", 0, 0, 1},
        {false, "music.chore", 0, 0, 0},
    };
    Ptr<PlaybackController> room;
    for (const Step& s : steps) {
        if (s.add) inst.AddPlayingBGChore(s.chore, s.priority);
        else inst.RemovePlayingBGChore(s.chore);
        auto it = inst.GetBGChores().find("room.chore");
        if (it != inst.GetBGChores().end()) room = it->second.mChorePBC;
        EXPECT_EQ(inst.GetBGChores().size(), s.wantChores) << s.chore;
        if (s.wantRoomPriority) {
            ASSERT_NE(it, inst.GetBGChores().end());
            EXPECT_EQ(it->second.mChorePBC->mPriority, s.wantRoomPriority);
        } else {
            EXPECT_FALSE(inst.IsBGChorePlaying("room.chore"));
        }
    }
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->mFlags & PlaybackController::eCompleted);   // ended at once: the chore does not fade
}

// The dialog and its start branch share one chore: by default the branch
// adds no request of its own; with behaviour version 2 it stacks one.
TEST_F(DialogRunTest, SharedBackgroundChoreAndBehaviourVersion2) {
    mpCache->AddCachedObject("room.chore", new Chore());
    DialogDialog* d = Dialog("talk");
    DialogBranch* start = Branch(d, "start");
    Add(start->mItems, Item("wait"));
    d->mhBackgroundChore = Handle<Chore>("room.chore");
    start->mhBackgroundChore = Handle<Chore>("room.chore");
    Link();
    for (bool v2 : {false, true}) {
        DialogManager::msDialogManager.SetBehaviorFlags(v2 ? uint32_t(DialogManager::eBGChoreVersion2) : 0u);
        const int id = DialogManager::msDialogManager.RunDialog(mhRes, "talk", "");
        Frame();
        ASSERT_TRUE(Current(id));
        const auto& chores = Current(id)->GetBGChores();
        ASSERT_EQ(chores.count("room.chore"), 1u);
        const DArray<int>& stack = chores.at("room.chore").mPriorityStack;
        EXPECT_EQ(std::vector<int>(stack.begin(), stack.end()),
                  v2 ? (std::vector<int>{-998, -978}) : (std::vector<int>{-998}));
        DialogManager::msDialogManager.StopDialog(id);
        EXPECT_TRUE(RunUntilGone(id));
    }
}

TEST_F(DialogRunTest, ManagerQueueAndInstanceIDs) {
    Dialog("talk");
    Branch(mpRes->GetDialog("talk"), "start");
    Add(mpRes->GetDialog("talk")->GetStartBranch()->mItems, Item("wait"));
    Solo("both");
    Dialog("both");
    Link();
    DialogManager& m = DialogManager::msDialogManager;
    struct Bad {
        const char* name;
        const char* message;
    } bad[] = {{"both", "has both a dialog and solo item with name \"both\""},
               {"nothing", "has neither a dialog nor solo item with name \"nothing\""}};
    for (const Bad& b : bad) {
        EXPECT_EQ(m.RunDialog(mhRes, b.name, ""), -1);
        EXPECT_TRUE(mConsole.Contains(b.message)) << b.name;
    }
    EXPECT_EQ(m.RunDialog(Handle<DialogResource>(), "talk", ""), -1);
    EXPECT_TRUE(mConsole.Contains("Invalid handle to DialogResource"));

    // Two interactive requests in one frame: only the second begins.
    const int first = m.RunDialog(mhRes, "talk", "");
    const int second = m.RunDialog(mhRes, "talk", "");
    EXPECT_EQ(m.GetDialogInstance(first), nullptr);
    EXPECT_TRUE(m.IsInstanceActive());
    Frame();
    EXPECT_EQ(UIEvents().front(), "dlg begin " + std::to_string(second));
    EXPECT_EQ(std::count(UIEvents().begin(), UIEvents().end(), "dlg begin " + std::to_string(first)), 0);

    // Ids stay below 2^24 so scripts' single-precision numbers hold them; a
    // running instance's id is skipped when the count wraps.
    m.SetNextInstanceID(DialogManager::kMaxInstanceID);
    const int top = m.RunDialog(mhRes, "talk", "");
    EXPECT_EQ(top, DialogManager::kMaxInstanceID);
    EXPECT_EQ((int)(float)top, top);
    Frame();
    m.SetNextInstanceID(top);
    const int next = m.RunDialog(mhRes, "talk", "");   // stops top, which still runs until the next frame
    EXPECT_EQ(next, 1);
}

// Requests made by callbacks while the manager walks its instances wait for
// the end of that walk instead of freeing what it holds.
TEST_F(DialogRunTest, CallbackRequestsWaitForTheWalk) {
    DialogDialog* d = Dialog("talk");
    DialogBranch* start = Branch(d, "start");
    Add(start->mItems, Item("pick"));
    DialogBranch* other = Branch(d, "other");
    Add(other->mItems, Item("there"));
    Link();
    DialogUI& ui = DialogUI::msDialogUI;
    // Choosing from the choices callback itself.
    Record(ui.mNewChoice, [](int id) {
        if (DialogInstance* inst = DialogManager::msDialogManager.GetDialogInstance(id)) inst->SelectItem(0);
    });
    const int id = DialogManager::msDialogManager.RunDialog(mhRes, "talk", "");
    Frame();
    ASSERT_TRUE(Current(id));
    EXPECT_NE(std::find(UIEvents().begin(), UIEvents().end(), "item begin pick"), UIEvents().end());
    // Replacing the branch from an item's end callback: the branch that runs the item is kept until its update returns.
    Record(ui.mItemEnd, [](int id) {
        if (DialogInstance* inst = DialogManager::msDialogManager.GetDialogInstance(id)) inst->SetActiveBranch("talk", "other");
    });
    Frames(3);
    ASSERT_TRUE(Current(id));
    ASSERT_TRUE(Current(id)->GetActiveBranch());
    EXPECT_EQ(Current(id)->GetActiveBranch()->GetDlgElem()->mName, "other");
    // Ending everything from the begin callback of a new dialog: it starts, then all goes at the end of the walk.
    ui.mItemEnd.Clear();
    ui.mNewChoice.Clear();
    Record(ui.mDlgBegin, [](int) { DialogManager::DeleteAll(); });
    const int again = DialogManager::msDialogManager.RunDialog(mhRes, "talk", "");
    Frame();
    EXPECT_EQ(Current(again), nullptr);
    EXPECT_FALSE(DialogManager::msDialogManager.IsInstanceActive());
}

}  // namespace
