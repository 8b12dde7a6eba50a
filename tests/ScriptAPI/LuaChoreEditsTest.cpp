// What the chore and controller functions change that scripts cannot read
// back: which world agent a chore role drives (own pairs, the global remap,
// the waiting form's own table), the priority and end pause of the new
// controller, attachments edited in the loaded chore, control values removed,
// one voice resource of a role chosen, and the controller flag bits.
#include "Scene/SceneFixture.h"

#include <cstdlib>

#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Animation/PlaybackController.h"
#include "Animation/SingleValue.h"

namespace {

using PC = PlaybackController;

class LuaChoreEdits : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        auto* anim = new Animation();
        anim->mLength = 1.0f;
        mpCache->AddCachedObject("a.anm", anim);
        mpChore = new Chore();
        mpChore->mName = "pair.chore";
        mpChore->mLength = 1.0f;
        for (const char* role : {"A", "B"}) {
            mpChore->AddAgent(role)->mResources.Push_Back(mpChore->GetNumResources());
            mpChore->AddResource("a.anm");
        }
        mpCache->AddCachedObject("pair.chore", mpChore);
        mScene = NewScene("lab");
        mScene->Initialize();
        Handle<PropertySet> plain = ClassSet("plain_class.prop", {});
        for (const char* name : {"A", "B", "Crate"})
            mScene->CreateAgent(name, plain, Vector3(), Quaternion::kIdentity, false);
    }
    void TearDown() override {
        Run("ChoreSetAgentRemap()");
        PC::TerminateAll();
        SceneFixture::TearDown();
        PC::GarbageCollect();
    }
    // The newest chore controller (the resources' own controllers are its children).
    static PC* Newest() {
        PC* found = nullptr;
        for (PC* c : PC::msPlaybackControllerList)
            if (!c->GetParent() && c->mName == Symbol("pair.chore")) found = c;
        return found;
    }
    // The world agent the role A of the newest controller's chore drives.
    static std::string RoleADrives() {
        ChoreInst* inst = Newest() ? Newest()->GetObjData<ChoreInst>(Symbol::EmptySymbol, false) : nullptr;
        if (!inst) return "no chore";
        for (const char* name : {"A", "B", "Crate"})
            if (ChoreAgentInst* ai = inst->GetChoreAgentInst(Agent::FindAgent(Symbol(name))))
                if (ai->GetChoreAgent() && ai->GetChoreAgent()->mAgentName == "A") return name;
        return "nobody";
    }

    Chore* mpChore = nullptr;
    Scene* mScene = nullptr;
};

TEST_F(LuaChoreEdits, ChorePlayMapsRolesByItsPairsOrElseTheGlobalRemap) {
    const struct {
        const char* code;
        const char* drives;
        int priority;
    } cases[] = {
        {"ChorePlay('pair')", "A", 100},
        {"ChorePlay('pair', 5.9)", "A", 5},
        {"ChorePlay('pair', -2.5, 'A', 'Crate', 'B')", "Crate", -2},   // the unpaired last text is dropped
        {"ChorePlay('pair', 1, 'A', 'B', 'A', 'Crate')", "Crate", 1},   // a later pair of a name wins
        {"ChoreSetAgentRemap('A', 'Crate') ChorePlay('pair')", "Crate", 100},
        {"ChoreSetAgentRemap('A', 'Crate') ChorePlay('pair', 3, 'B', 'B')", "A", 3},   // own pairs: no global table
        {"ChoreSetAgentRemap('A', 'Crate', 'B') ChorePlay('pair')", "A", 100},   // odd: the table is cleared
        {"ChoreSetAgentRemap('A', 'Crate') ThreadStart(function() ChorePlayAndWait('pair', 7) end)", "A", 7},
        {"ThreadStart(function() ChorePlayAndWait('pair', 7, 'A', 'Crate') end)", "Crate", 7},
    };
    for (const auto& c : cases) {
        Run("ChoreSetAgentRemap()");
        Run(c.code);
        ASSERT_NE(Newest(), nullptr) << c.code;
        EXPECT_EQ(RoleADrives(), c.drives) << c.code;
        EXPECT_EQ(Newest()->mPriority, c.priority) << c.code;
        EXPECT_EQ(Newest()->mFlags & (PC::eLooping | PC::ePauseAtEnd), 0u) << c.code;
        EXPECT_TRUE(Newest()->IsPlaying()) << c.code;
    }
}

TEST_F(LuaChoreEdits, AChoreThatPausesAtItsEndGivesItsControllerTheEndPause) {
    mpChore->mFlags.mFlags |= Chore::ePauseAtEnd;
    Run("ChorePlay('pair')");
    EXPECT_NE(Newest()->mFlags & PC::ePauseAtEnd, 0u);
}

TEST_F(LuaChoreEdits, AttachmentsAreEditedInTheLoadedChore) {
    using Attachment = ChoreAgent::Attachment;
    const struct {
        const char* code;
        bool (*check)(const Attachment&);
    } cases[] = {
        {"ChoreSetAttachmentAgent('pair', 'a', 'Crate', 'hand')",
         [](const Attachment& a) { return a.mbDoAttach && a.mAttachTo == "Crate" && a.mAttachToNode == "hand"; }},
        {"ChoreSetAttachmentAgent('pair', 'A', '', 'knee')",
         [](const Attachment& a) { return !a.mbDoAttach && a.mAttachTo.empty() && a.mAttachToNode == "knee"; }},
        {"ChoreSetAttachmentPosition('pair', 'A', 1, 2, '3')",
         [](const Attachment& a) { return a.mAttachPos.x == 1 && a.mAttachPos.y == 2 && a.mAttachPos.z == 3; }},
        {"ChoreSetAttachmentQuaternion('pair', 'A', 0, 2, 0, 0)",
         [](const Attachment& a) { return std::abs(a.mAttachQuat.y - 1.0f) < 1e-6f && a.mAttachQuat.w == 0.0f; }},
        {"ChoreSetAttachmentRotation('pair', 'A', 0, 90, 0)",
         [](const Attachment& a) {
             return std::abs(a.mAttachQuat.y - 0.7071068f) < 1e-5f && std::abs(a.mAttachQuat.w - 0.7071068f) < 1e-5f;
         }},
        {"ChoreSetAttachmentPreserveWorldPos('pair', 'A', false)",
         [](const Attachment& a) { return !a.mbAttachPreserveWorldPos; }},
        {"ChoreSetAttachmentPreserveWorldPos('pair', 'A', 0)", [](const Attachment& a) { return a.mbAttachPreserveWorldPos; }},
        {"ChoreSetAttachmentLeaveAttached('pair', 'A', true)",
         [](const Attachment& a) { return a.mbLeaveAttachedWhenComplete; }},
        // No such role: nothing changes.
        {"ChoreSetAttachmentLeaveAttached('pair', 'Nobody', false)",
         [](const Attachment& a) { return a.mbLeaveAttachedWhenComplete; }},
    };
    for (const auto& c : cases) {
        Run(c.code);
        EXPECT_TRUE(c.check(mpChore->GetAgent(0)->mAttachment)) << c.code;
    }
    EXPECT_FALSE(mpChore->GetAgent(1)->mAttachment.mbDoAttach);
}

TEST_F(LuaChoreEdits, RemovingAgentsAndControlValues) {
    Animation& control = mpChore->GetResource(1)->GetControlAnimation();
    for (const char* name : {"time", "contribution"}) {
        auto* v = new SingleValue<float>();
        v->mName = Symbol(name);
        control.AddAnimatedValue(v);
    }
    EXPECT_EQ(Run("ChoreResourceRemoveAnimatedValue('pair', 2, 'time') ChoreResourceRemoveAnimatedValue('pair', -1, 'time')"), "nil");
    EXPECT_EQ(control.GetNumValues(), 2);
    Run("ChoreResourceRemoveAnimatedValue('pair', 1.7, 'time')");
    ASSERT_EQ(control.GetNumValues(), 1);
    EXPECT_EQ(control.GetValue(0)->mName, Symbol("contribution"));
    EXPECT_EQ(Run("return tostring(ChoreRemoveAgent('pair', 'b'))"), "true");
    EXPECT_EQ(Run("return tostring(ChoreRemoveAgent('pair', 'b'))"), "false");
    EXPECT_EQ(mpChore->GetNumAgents(), 1);
}

TEST_F(LuaChoreEdits, ARandomVoiceResourceOfTheAgentsRoleIsEnabled) {
    ChoreAgent* role = mpChore->GetAgent(0);
    for (const char* name : {"one.vox", "two.vox", "three.vox", "four.VOX"}) {
        role->mResources.Push_Back(mpChore->GetNumResources());
        mpChore->AddResource(name);
    }
    mpChore->GetResource(0)->SetEnabled(false);   // the role's animation: not a voice, left alone
    int chosen[3] = {0, 0, 0};
    std::srand(7);
    for (int draw = 0; draw < 60; ++draw) {
        Run("ChoreAgentEnableRandomSFX('pair', 'A')");
        int enabled = 0;
        for (int i = 0; i < 3; ++i)
            if (mpChore->GetResource(2 + i)->mbEnabled) ++enabled, ++chosen[i];
        EXPECT_EQ(enabled, 1);
        EXPECT_FALSE(mpChore->GetResource(0)->mbEnabled);
        EXPECT_TRUE(mpChore->GetResource(5)->mbEnabled);   // the extension is compared exactly
        EXPECT_TRUE(mpChore->GetResource(1)->mbEnabled);   // another role's resource
    }
    for (int i = 0; i < 3; ++i) EXPECT_GT(chosen[i], 5) << i;
}

TEST_F(LuaChoreEdits, EachFlagSetterOwnsOneBit) {
    const struct {
        const char* setter;
        uint32_t bit;
    } cases[] = {
        {"ControllerSetLooping", PC::eLooping},     {"ControllerSetEndPause", PC::ePauseAtEnd},
        {"ControllerSetVoice", PC::eVoice},         {"ControllerSetLanguage", PC::eVoice},
        {"ControllerSetMusic", PC::eMusic},         {"ControllerSetAmbient", PC::eAmbient},
        {"ControllerDisableTimeSync", PC::eNoTimeSync}, {"ControllerDrift", PC::eDrift},
    };
    Run("c = ChorePlay('pair')");
    PC* c = Newest();
    for (const auto& k : cases) {
        const uint32_t before = c->mFlags;
        Run(std::string(k.setter) + "(c, true)");
        EXPECT_EQ(c->mFlags, before | k.bit) << k.setter;
        Run(std::string(k.setter) + "(c)");
        EXPECT_EQ(c->mFlags, before & ~k.bit) << k.setter;
    }
    // The time set from a script is marked; a fraction of the length is not.
    c->mFlags &= ~PC::eTimeSet;
    Run("ControllerSetTimePercent(c, 0.5)");
    EXPECT_EQ(c->mFlags & PC::eTimeSet, 0u);
    Run("ControllerSetTime(c, 0.5)");
    EXPECT_NE(c->mFlags & PC::eTimeSet, 0u);
    Run("ControllerSetPriority(c, 42.9) ControllerSetTimeScale(c, -3)");
    EXPECT_EQ(c->mPriority, 42);
    EXPECT_EQ(c->mTimeScale, -3.0f);
}

}  // namespace
