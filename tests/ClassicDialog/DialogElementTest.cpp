// Dialog elements as the run time asks about them: the playback mode's text
// conversions, typed collection with and without its children, the branch an
// item's visibility depends on, background chores that exist but do not
// load, and the speaker whose lip sync a timed text plays.
#include "ClassicDialogFixture.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "ClassicDialog/ClassicDialogServices.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Scene/Agent.h"

namespace {

using Mode = DialogItem::EnumPlaybackMode;

class DialogElementTest : public ClassicDialogFixture {};

TEST_F(DialogElementTest, PlaybackModeConvertsThroughItsMetaOperations) {
    const MetaClassDescription* desc = MetaClassDescription_Typed<Mode>::GetMetaClassDescription();
    Mode mode;
    for (int v = 0; v <= 6; ++v) {
        String text;
        mode.mVal = v;
        ASSERT_TRUE(PerformMeta_ToString(&mode, desc, text)) << v;
        mode.mVal = -1;
        EXPECT_TRUE(PerformMeta_FromString(&mode, desc, text)) << text;
        EXPECT_EQ(mode.mVal, v) << text;
    }
    EXPECT_TRUE(PerformMeta_FromString(&mode, desc, "shuffle_die_off"));
    EXPECT_EQ(mode.mVal, 5);

    EXPECT_FALSE(PerformMeta_FromString(&mode, desc, "Shuffle_Die_Off"));   // names match exactly
    EXPECT_TRUE(mConsole.Contains("MetaOperation_FromString: EnumPlaybackMode - Enum value \"Shuffle_Die_Off\" not found!"));
    EXPECT_EQ(mode.mVal, 5);
    mode.mVal = 7;
    String text;
    EXPECT_FALSE(PerformMeta_ToString(&mode, desc, text));
    EXPECT_TRUE(mConsole.Contains("MetaOperation_Totring: EnumPlaybackMode - Value \"7\" not found!"));

    const int three = 3;
    Meta::ConvertFromInfo from{&three, MetaClassDescription_Typed<int>::GetMetaClassDescription()};
    EXPECT_EQ(PerformMetaOperation(&mode, desc, nullptr, eMetaOpConvertFrom, nullptr, &from), eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, 3);
}

// The notes of an item live on its exchanges: only a request that follows
// children reaches them, down from the dialog as from the item.
TEST_F(DialogElementTest, TypedCollectionReachesChildrenOnlyWhenAsked) {
    DialogDialog* d = Dialog("talk");
    DialogBranch* b = Branch(d, "start");
    DialogItem* item = Item("ask", 2);
    Add(b->mItems, item);
    Link();
    struct Case {
        void* obj;
        const MetaClassDescription* desc;
        int flags;
        size_t want;
    } cases[] = {
        {item, item->GetMetaClassDescription(), 0, 0},
        {item, item->GetMetaClassDescription(), Meta::CollectTypedInfo::eFollowChildren, 2},
        {d, d->GetMetaClassDescription(), 0, 0},
        {d, d->GetMetaClassDescription(), Meta::CollectTypedInfo::eFollowChildren, 2},
    };
    for (const Case& c : cases) {
        Meta::CollectTypedInfo collect;
        collect.mpTypeToCollect = MetaClassDescription_Typed<NoteCollection>::GetMetaClassDescription();
        collect.mFlags = c.flags;
        PerformMetaOperation(c.obj, c.desc, nullptr, eMetaOpCollectTyped, Meta::MetaOperation_CollectTyped, &collect);
        EXPECT_EQ(collect.mCollected.size(), c.want) << c.desc->GetToolDescriptionName() << " flags " << c.flags;
    }
}

// The dependent branch is found through the object cache's record of the
// resource, by name without regard to case; only a visible regular item opens it.
TEST_F(DialogElementTest, DependentVisibilityBranchIsFoundThroughTheCache) {
    DialogDialog* d = Dialog("talk");
    DialogBranch* gate = Branch(d, "gate");
    DialogItem* open = Item("open");
    Add(gate->mItems, open);
    DialogItem* gated = Solo("gated");
    gated->mDependentVisBranch = "GATE";
    Link();
    struct Case {
        const char* what;
        bool fallback;
        const char* objectName;
        bool want;
    } cases[] = {
        {"a visible regular item", false, "test.dlg", true},
        {"only a fallback item", true, "test.dlg", false},
        {"the resource not cached under its name", false, "elsewhere.dlg", false},
    };
    for (const Case& c : cases) {
        open->mbFallbackModeOn = c.fallback;
        mpRes->mObjectName = c.objectName;
        EXPECT_EQ(gated->TestDependentVisBranch(), c.want) << c.what;
    }
    mpRes->mObjectName = "test.dlg";
    gated->mDependentVisBranch = "nowhere";
    EXPECT_FALSE(gated->TestDependentVisBranch());
}

// A chore whose file is there but does not load counts as none: the item
// falls back to its branch's chore, and the run time requests nothing for it.
TEST_F(DialogElementTest, ABackgroundChoreThatDoesNotLoadIsNone) {
    WriteUserFile("broken.chore", "not a chore at all");
    mpCache->AddCachedObject("good.chore", new Chore());
    DialogDialog* d = Dialog("talk");
    DialogBranch* b = Branch(d, "start");
    DialogItem* item = Item("ask");
    Add(b->mItems, item);
    Link();
    item->mhBackgroundChore = Handle<Chore>("broken.chore");
    ASSERT_TRUE(item->mhBackgroundChore.HasObject()) << "the file exists";
    EXPECT_TRUE(item->GetBackgroundChore(false).IsEmpty());
    EXPECT_TRUE(item->GetBackgroundChore(true).IsEmpty()) << "the branch has none";
    b->mhBackgroundChore = Handle<Chore>("good.chore");
    EXPECT_EQ(item->GetBackgroundChore(true).GetObjectName(), "good.chore");
}

// Lip sync goes to the agent the game's actor map names for the speaker,
// through the dialog's agent remap; an actor the map does not know has none,
// even when an agent bears the actor's own name.
TEST_F(DialogElementTest, LipSyncPlaysOnTheMappedAgentOnly) {
    for (const char* name : {"Hero", "HeroAgent", "Double"})
        AnimationManager::GetManager(MakeAgent(name), true);
    // The game's actor map for this test (the next test's set-up connects the real one).
    ClassicDialogServices& s = GetClassicDialogServices();
    s.ActorToAgent = [](const String& actor) { return actor == "Hero" ? String("HeroAgent") : String(); };
    struct Case {
        const char* speaker;
        const char* remapTo;   // the dialog's remap of "HeroAgent", or null
        bool want;
    } cases[] = {
        {"Hero", nullptr, true},
        {"Hero", "Double", true},
        {"Hero", "Missing", false},
        {"Double", nullptr, false},
    };
    for (const Case& c : cases) {
        const int id = AddLine("Hi", c.speaker);
        mpCache->AddCachedObject(String::Format("%d.anm", id), new Animation());
        std::map<String, String> remap;
        if (c.remapTo) remap[String("HeroAgent")] = c.remapTo;
        DialogManager::msDialogManager.SetChoreAgentRemap(remap);
        Ptr<PlaybackController> controller = new PlaybackController();
        TimedText text(-1, nullptr);
        EXPECT_EQ(text.PreviewLipSync(Ptr<LanguageResource>(mpDB->GetResource(id)), String(), controller), c.want)
            << c.speaker << " -> " << (c.remapTo ? c.remapTo : "(no remap)");
        controller->Stop();
    }
    DialogManager::msDialogManager.SetChoreAgentRemap({});
    // The applied animations hold their cache records: they go before the cache does.
    FreeAgents();
    PlaybackController::TerminateAll();
    PlaybackController::GarbageCollect();
}

}  // namespace
