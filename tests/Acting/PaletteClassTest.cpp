// Palette classes: editing, deep copies, the stored form with its repairs, and
// at run time the statuses (1 waiting, 2 fading in, 3 active, 4 fading out,
// 5 finished) with their cross-fades, priority hand-down and termination.
#include "ActingFixture.h"

#include "Acting/Acting.h"

namespace {

using Status = ActingPaletteClass::PaletteClassStatus;

class PaletteClassTest : public ActingFixture {
protected:
    void SetUp() override {
        ActingFixture::SetUp();
        ConstantAnimation("calm.anm", "calmValue", 0.0f, 2.0f);
        ConstantAnimation("angry.anm", "angryValue", 0.0f, 2.0f);
        mHero = Actor("Hero");
        mCalm = mGuide.AddPaletteClass(true);
        mCalm->mName = "calm";
        mCalm->GetDefaultActingPaletteGroup()->mIdle = Ref("calm.anm");
        mAngry = mGuide.AddPaletteClass(false);
        mAngry->mName = "angry";
        mAngry->GetDefaultActingPaletteGroup()->mIdle = Ref("angry.anm");
        mAngry->GetDefaultActingPaletteGroup()->mIdleTransitionTimeOverride = 0.2f;
    }
    Status* Active() {
        Status* s = nullptr;
        ActingPaletteClass::GetAgentActivePaletteClassStatus("Hero", &s);
        return s;
    }
    ActingPaletteClass::StatusArray& Statuses() { return ActingPaletteClass::GetStatusMap()["Hero"]; }

    StyleGuide mGuide;
    Handle<StyleGuide> mhGuide;
    ActingPaletteClass* mCalm = nullptr;
    ActingPaletteClass* mAngry = nullptr;
    Agent* mHero = nullptr;
};

TEST_F(PaletteClassTest, EditingGroupsAndPalettes) {
    ActingPaletteClass pc;
    ASSERT_EQ(pc.mPaletteGroupPtrs.size(), 1u);
    EXPECT_EQ(pc.GetDefaultActingPaletteGroup()->mName, "Default");
    EXPECT_EQ(pc.mDefaultPaletteGroupID, 1);
    EXPECT_EQ(pc.AddActingPaletteGroup("")->mName, "New Group 1");
    pc.AddActingPaletteGroup("new group 2");
    EXPECT_EQ(pc.AddActingPaletteGroup("")->mName, "New Group 3");
    EXPECT_EQ(pc.FindActingPaletteGroup("NEW GROUP 1")->miUniqueID, 2);
    EXPECT_EQ(pc.FindActingPaletteGroup(99), nullptr);
    ActingPalette* p = pc.AddPalette();
    EXPECT_EQ(p->mGroupMembershipUID, 1);
    EXPECT_EQ(p->miUniqueID, 5);
    EXPECT_TRUE(p->GetOverridableValuesHandle()->IsMyParent(pc.GetOverridableValuesHandle(), false));
    pc.RemovePalette(77);
    pc.RemovePalette(5);
    EXPECT_TRUE(pc.GetPalettes().empty());
    // Without the default's UID the first group stands in.
    pc.mDefaultPaletteGroupID = 42;
    EXPECT_EQ(pc.GetDefaultActingPaletteGroup()->mName, "Default");
}

TEST_F(PaletteClassTest, CopiesOwnTheirPalettesAndGroups) {
    auto* source = new ActingPaletteClass();
    source->mName = "calm";
    source->AddPalette()->AddResource("nod.anm");
    source->AddActingPaletteGroup("sad")->mIdle = Ref("calm.anm");
    ActingPaletteClass copy(*source);
    UID::Generator guideGen;
    guideGen.miNextUniqueID = 10;
    ActingPaletteClass dup;
    source->DuplicateSelf(dup, guideGen, Handle<PropertySet>());
    delete source;   // nothing of the copies points into it
    for (ActingPaletteClass* c : {&copy, &dup}) {
        ASSERT_EQ(c->GetPalettes().size(), 1u);
        EXPECT_EQ(c->GetPalettes()[0]->GetResources()[0]->mResource.GetName(), "nod.anm");
        EXPECT_EQ(c->GetPalettes()[0]->miUniqueID, 2);
        ASSERT_NE(c->FindActingPaletteGroup("sad"), nullptr);
        EXPECT_EQ(c->FindActingPaletteGroup("sad")->miUniqueID, 3);
        EXPECT_TRUE(c->GetPalettes()[0]->GetOverridableValues()->IsMyParent(c->GetOverridableValuesHandle(), false));
    }
    EXPECT_EQ(dup.miUniqueID, 10);
    // The copy's generator stays past every UID it holds.
    EXPECT_GT(dup.AddPalette()->miUniqueID, 3);
}

TEST_F(PaletteClassTest, StoredClassesRoundTripAndBrokenOnesAreRepaired) {
    ActingPaletteClass pc;
    pc.mName = "calm";
    pc.mAlternateNames.Push_Back("relaxed");
    pc.AddActingPaletteGroup("sad");
    pc.AddPalette()->AddResource("a.anm");
    ActingPaletteClass back;
    bool writeback = true;
    ASSERT_TRUE(Save(pc, "c.cls"));
    mConsole.Clear();
    ASSERT_TRUE(Load(back, "c.cls", &writeback));
    EXPECT_FALSE(writeback);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(back.mName, "calm");
    EXPECT_EQ(back.mAlternateNames[0], "relaxed");
    ASSERT_EQ(back.mPaletteGroupPtrs.size(), 2u);
    EXPECT_EQ(back.mPaletteGroupPtrs[1]->mName, "sad");
    EXPECT_EQ(back.mPaletteGroupPtrs[1]->miUniqueID, 2);
    EXPECT_EQ(back.GetPalettes()[0]->miUniqueID, 3);
    EXPECT_EQ(back.miNextUniqueID, 4);

    // Palettes and groups without UIDs, a default that names no group and a
    // palette in a group that is gone.
    ActingPaletteClass broken;
    broken.mName = "broken";
    broken.AddPalette()->miUniqueID = -1;
    ActingPalette* lost = broken.AddPalette();
    lost->miUniqueID = -1;
    lost->mGroupMembershipUID = 55;
    broken.mPaletteGroupPtrs[0]->miUniqueID = -1;
    broken.mDefaultPaletteGroupID = 99;
    ASSERT_TRUE(Save(broken, "b.cls"));
    mConsole.Clear();
    ActingPaletteClass repaired;
    ASSERT_TRUE(Load(repaired, "b.cls", &writeback));
    EXPECT_TRUE(writeback);
    int paletteWarnings = 0;
    for (const std::string& l : mLog) paletteWarnings += l.find("While serializing ActingPalette \"") != std::string::npos;
    EXPECT_EQ(paletteWarnings, 2);
    EXPECT_TRUE(Logged("Warning: While serializing ActingPaletteGroup \"Default\", unique ID not found.  Updating..."));
    EXPECT_TRUE(Logged("no default palette group specified in ActingPaletteClass \"broken\", setting \"Default\" as default."));
    EXPECT_TRUE(Logged("Updated Acting Palette Class: \"broken\" to most recent version."));
    const int group = repaired.mPaletteGroupPtrs[0]->miUniqueID;
    EXPECT_GE(group, 1);
    EXPECT_EQ(repaired.mDefaultPaletteGroupID, group);
    for (auto& p : repaired.GetPalettes()) {
        EXPECT_GE(p->miUniqueID, 1);
        EXPECT_EQ(p->mGroupMembershipUID, group);
    }

    // A stream cut short in the groups fails the read, yet the class read so
    // far is mended (a default group) and never asked to be written back.
    std::string& bytes = mFiles.mFiles["c.cls"];
    bytes.resize(bytes.size() - 6);
    ActingPaletteClass cut;
    EXPECT_FALSE(Load(cut, "c.cls", &writeback));
    EXPECT_FALSE(writeback);
    ASSERT_NE(cut.GetDefaultActingPaletteGroup(), nullptr);
    EXPECT_EQ(cut.GetDefaultActingPaletteGroup()->miUniqueID, cut.mDefaultPaletteGroupID);
    ASSERT_EQ(cut.GetPalettes().size(), 1u);
    EXPECT_EQ(cut.GetPalettes()[0]->mGroupMembershipUID, cut.mDefaultPaletteGroupID);
}

TEST_F(PaletteClassTest, StatusesRunThroughTheirStatesAndHandDownPriorities) {
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mCalm, -1, -1));
    Status* calm = Active();
    ASSERT_NE(calm, nullptr);
    EXPECT_EQ(calm->mState, Status::eTransitioningIn);   // updated at once: the idle fades in
    EXPECT_EQ(calm->mPriority, ActingPaletteClass::kIdlePriority);
    EXPECT_EQ(calm->mPaletteGroupUID, mCalm->mDefaultPaletteGroupID);
    ASSERT_NE(calm->mpController, nullptr);
    EXPECT_TRUE(calm->mpController->mFlags & PlaybackController::eLooping);
    // The same class and (default) group again changes nothing.
    EXPECT_FALSE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mCalm, -1, -1));
    for (int i = 0; i < 6; ++i) Frame();   // 0.5 s default fade
    EXPECT_EQ(calm->mState, Status::eActive);

    // A new mood plays one above and fades in over its group's 0.2 s.
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mAngry, -1, 4));
    Status* angry = Active();
    ASSERT_NE(angry, calm);
    EXPECT_EQ(angry->mpPreviousStatus, calm);
    EXPECT_EQ(angry->mPriority, ActingPaletteClass::kIdlePriority + 1);
    EXPECT_EQ(angry->mState, Status::eTransitioningIn);
    const Ptr<PlaybackController> calmController = calm->mpController;   // kept past the status
    for (int i = 0; i < 3; ++i) Frame();
    // Fully in: the predecessor fades out over 0.01 s, then hands its priority down.
    EXPECT_EQ(angry->mState, Status::eActive);
    Frame();
    Frame();
    EXPECT_EQ(angry->mpPreviousStatus, nullptr);
    EXPECT_EQ(angry->mPriority, ActingPaletteClass::kIdlePriority);
    EXPECT_EQ(angry->mpController->mPriority, ActingPaletteClass::kIdlePriority);
    EXPECT_NEAR(calmController->mCachedContribution, 0.0f, 1e-6f);
    // The monitor has deleted the finished status.
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].get(), angry);

    // No class: the active status fades out and finishes.
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", Handle<StyleGuide>(), nullptr, -1, -1));
    EXPECT_EQ(angry->mState, Status::eTransitioningOut);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(ActingPaletteClass::GetStatusMap().count("Hero") == 0 || Statuses().empty());
}

// An active status leaves the frame's walk and comes back to fade out in
// its turn: a periodic made between two statuses still runs after the newer
// one and before the older one.
TEST_F(PaletteClassTest, AnActiveStatusSleepsAndFadesOutInItsTurn) {
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mCalm, -1, -1));
    Status* calm = Active();
    EXPECT_FALSE(calm->IsAsleep());
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_EQ(calm->mState, Status::eActive);
    EXPECT_TRUE(calm->IsAsleep());
    // Sees the calm status as it stands between the angry one's call and its own.
    struct Watcher : Periodic {
        std::function<void()> fn;
        void PeriodicCall() override { fn(); }
    } watcher;
    std::vector<int> seen;
    watcher.fn = [&] {
        bool alive = false;
        for (auto& s : Statuses()) alive |= s.get() == calm;
        seen.push_back(alive ? calm->mState : 0);
    };
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mAngry, -1, -1));
    Status* angry = Active();
    for (int i = 0; i < 5; ++i) Frame();
    // Fully in at the third frame (the first only starts its controller): the
    // calm status fades out over 0.01 s, finishes in its own call at the
    // fourth, after the watcher, and goes.
    EXPECT_EQ(seen, (std::vector<int>{Status::eActive, Status::eActive, Status::eTransitioningOut,
                                      Status::eTransitioningOut, 0}));
    EXPECT_EQ(angry->mState, Status::eActive);
    EXPECT_TRUE(angry->IsAsleep());
    EXPECT_EQ(angry->mPriority, ActingPaletteClass::kIdlePriority);
    // Stopped: it wakes, fades out and finishes.
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", Handle<StyleGuide>(), nullptr, -1, -1));
    EXPECT_EQ(angry->mState, Status::eTransitioningOut);
    EXPECT_FALSE(angry->IsAsleep());
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(PaletteClassTest, AFinishedPredecessorIsNoPredecessorAndAGroupOverrideOfZeroIsRaised) {
    mCalm->GetDefaultActingPaletteGroup()->mIdleTransitionTimeOverride = 0.0f;
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mCalm, -1, -1));
    Frame();
    Frame();
    EXPECT_EQ(Active()->mState, Status::eActive);   // 0.00001 s is over at the first advance
    Active()->mState = Status::eFinished;
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mAngry, -1, -1));
    EXPECT_EQ(Active()->mpPreviousStatus, nullptr);
    EXPECT_EQ(Active()->mPriority, ActingPaletteClass::kIdlePriority);
}

TEST_F(PaletteClassTest, ManualIdlesAndAMissingAgent) {
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClassManual("Hero", Ref("calm.anm"), -1));
    Status* manual = Active();
    EXPECT_EQ(manual->mKind, Status::eKindManual);
    EXPECT_EQ(manual->mPaletteGroupUID, -1);
    EXPECT_EQ(manual->mState, Status::eTransitioningIn);
    // An empty resource stops the active status.
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClassManual("Hero", AnimOrChore(), -1));
    EXPECT_EQ(manual->mState, Status::eTransitioningOut);
    // Nobody to play on: the message, and the status is active without a controller.
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClassManual("Ghost", Ref("calm.anm"), -1));
    EXPECT_TRUE(Logged("Play Error, unable to find agent: Ghost"));
    Status* ghost = nullptr;
    ActingPaletteClass::GetAgentActivePaletteClassStatus("Ghost", &ghost);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->mState, Status::eActive);
    EXPECT_EQ(ghost->mpController, nullptr);
}

TEST_F(PaletteClassTest, EndingADialogsStatusesCompletesEachOnceAndResetsTheAgent) {
    mHero->GetPropertySet()->SetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, true);
    mHero->GetPropertySet()->SetKeyValue(ActingPaletteClass::kStyleGuideKey, String("hero"));
    ActorAgentMapper map;
    map.mActorAgentMap.SetKeyValue(Symbol("Hero"), String("Hero"));
    ASSERT_TRUE(Save(map, "actors.aam"));
    Prefs()->SetKeyValue(Symbol("Actor to Agent Map"), String("actors.aam"));
    // Nothing started by dialog 3: nothing changes.
    ActingPaletteClass::TerminateActivePaletteClasses(3);
    bool on = false;
    mHero->GetPropertySet()->GetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, on, PropertySet::eSearchLocal);
    EXPECT_TRUE(on);
    // Started by dialog 3 with no controller (a class whose group has no idle).
    ActingPaletteClass empty;
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, &empty, -1, 3));
    Status* s = Active();
    ASSERT_EQ(s->mState, Status::eActive);
    int completions = 0;
    s->AddCompletionCallback(this, [&](Status*) { ++completions; });
    ActingPaletteClass::TerminateActivePaletteClasses(3);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Statuses().empty());
    mHero->GetPropertySet()->GetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, on, PropertySet::eSearchLocal);
    EXPECT_FALSE(on);
    String guide = "x";
    mHero->GetPropertySet()->GetKeyValue(ActingPaletteClass::kStyleGuideKey, guide, PropertySet::eSearchLocal);
    EXPECT_EQ(guide, "");
}

TEST_F(PaletteClassTest, DeletingAClassLeavesNoStatusPointingAtIt) {
    auto* doomed = new ActingPaletteClass();
    doomed->GetDefaultActingPaletteGroup()->mIdle = Ref("calm.anm");
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, doomed, -1, -1));
    Frame();
    ASSERT_TRUE(ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mAngry, -1, -1));
    Status* follower = Active();
    ASSERT_NE(follower->mpPreviousStatus, nullptr);
    delete doomed;
    // The follower took over the deleted status's priority and forgot it.
    EXPECT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(follower->mpPreviousStatus, nullptr);
    EXPECT_EQ(follower->mPriority, ActingPaletteClass::kIdlePriority);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(follower->mState, Status::eActive);
    // Several statuses of one agent go at once when all scenes shut down.
    ActingPaletteClass::AgentTransitionPaletteClass("Hero", mhGuide, mCalm, -1, -1);
    ASSERT_EQ(Statuses().size(), 2u);
    Scene::ShutdownAll();
    EXPECT_TRUE(ActingPaletteClass::GetStatusMap().empty());
}

}  // namespace
