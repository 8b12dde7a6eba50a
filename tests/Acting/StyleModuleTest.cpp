// The style module on an agent (its keys, indirection, manual idles, the base
// idle) and the acting and idle script functions.
#include "ActingFixture.h"

#include "Acting/Acting.h"
#include "Acting/IdleManager.h"
#include "Acting/Style.h"
#include "Animation/AnimationManager.h"
#include "Animation/SingleValue.h"

namespace {

using Status = ActingPaletteClass::PaletteClassStatus;

class StyleModuleTest : public ActingFixture {
protected:
    void SetUp() override {
        ActingFixture::SetUp();
        mSavedPersistent = Style::msUsePersistentBehavior;
        Style::SetUsePersistentBehavior(true);
        ConstantAnimation("calm.anm", "calmValue", 0.0f, 2.0f);
        ConstantAnimation("fume.anm", "fumeValue", 0.0f, 2.0f);
        ConstantAnimation("base.anm", "baseValue", 0.0f, 2.0f);
        StyleGuide guide;
        ActingPaletteClass* calm = guide.AddPaletteClass(true);
        calm->mName = "calm";
        calm->GetDefaultActingPaletteGroup()->mIdle = Ref("calm.anm");
        ActingPaletteClass* angry = guide.AddPaletteClass(false);
        angry->mName = "angry";
        angry->AddActingPaletteGroup("fuming")->mIdle = Ref("fume.anm");
        ASSERT_TRUE(Save(guide, "hero.style"));
        mHero = Actor("Hero", {"module_style.prop"}, [](PropertySet& p) {
            p.SetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, false);
            p.SetKeyValue(ActingPaletteClass::kStyleIdleKey, String());
            p.SetKeyValue(ActingPaletteClass::kStyleGuideKey, String());
            p.SetKeyValue(ActingPaletteClass::kStyleBaseIdleKey, Ref("base.anm"));
            p.SetKeyValue(Symbol("User Idle 2"), String());
        });
        mStyle = Style::Get(mHero);
    }
    void TearDown() override {
        Style::SetUsePersistentBehavior(mSavedPersistent);
        ActingFixture::TearDown();
    }
    template <class T>
    void Set(const char* key, const T& value) {
        mHero->GetPropertySet()->SetKeyValue(Symbol(key), value);
        PropertySet::UpdatePropertyChanges();
    }
    Status* Active() {
        Status* s = nullptr;
        ActingPaletteClass::GetAgentActivePaletteClassStatus("Hero", &s);
        return s;
    }

    Agent* mHero = nullptr;
    Style* mStyle = nullptr;
    bool mSavedPersistent = false;
};

TEST_F(StyleModuleTest, TheStyleIdleNamesAClassAndGroupOrAnIdleFile) {
    ASSERT_NE(mStyle, nullptr);
    // No guide known yet: nothing plays.
    Set("Style Idles On", true);
    Set("Style Idle", String("calm"));
    EXPECT_EQ(Active(), nullptr);
    Set("Style Guide", String("hero"));
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->mpPaletteClass->mName, "calm");
    // A class with a group in parentheses, blanks around it trimmed.
    Set("Style Idle", String("  Angry (Fuming) "));
    ASSERT_NE(Active()->mpPaletteClass, nullptr);
    EXPECT_EQ(Active()->mpPaletteClass->mName, "angry");
    EXPECT_EQ(Active()->GetGroup()->mName, "fuming");
    // An unknown group: the class's default group, with the warning.
    Set("Style Idle", String("calm (nowhere)"));
    EXPECT_TRUE(Logged("Warning, unable to find group: nowhere during mood transition"));
    EXPECT_EQ(Active()->GetGroup()->mName, "Default");
    // Through another key, and an idle file with an upper-case extension is a manual idle.
    Set("User Idle 2", String("fume.ANM"));
    Set("Style Idle", String("User Idle 2"));
    EXPECT_EQ(Active()->mKind, Status::eKindManual);
    EXPECT_TRUE(Active()->mManualResource.GetName().IsEquivalentTo("fume.anm"));
    // An unknown class stops the active idle.
    Status* manual = Active();
    Set("Style Idle", String("bored"));
    EXPECT_EQ(manual->mState, Status::eTransitioningOut);
    // A guide that does not load is reported.
    Set("Style Guide", String("nobody"));
    Set("Style Idle", String("calm"));
    EXPECT_TRUE(Logged("ProcessIdleVal Error, unable to open style guide: nobody.style"));
}

TEST_F(StyleModuleTest, TheBaseIdleStartsOnceAndFadesOutWhenIdlesGoOff) {
    Set("Style Idles On", true);
    PlaybackController* base = mStyle->GetBaseIdleController();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->mPriority, Style::msBaseIdlePriority);
    Set("Style Idles On", false);
    Set("Style Idles On", true);
    PlaybackController* again = mStyle->GetBaseIdleController();
    mStyle->StyleIdlesOnChanged(true);   // on twice: still the one base idle
    EXPECT_EQ(mStyle->GetBaseIdleController(), again);
    Frame();
    Frame();   // heard, so going off fades it
    Set("Style Idles On", false);
    EXPECT_EQ(mStyle->GetBaseIdleController(), nullptr);
    EXPECT_TRUE(again->mFlags & PlaybackController::eFadingOut);
    EXPECT_FLOAT_EQ(again->mFadeTime, 1.5f);   // no preference: 1.5 s out
}

// A chore that drives the style keys: the animation manager hands the values
// to the agent's style, which follows them while they play and resets the keys
// when they go (the non-persistent behaviour).
TEST_F(StyleModuleTest, AnimatedStyleValuesDriveTheModuleWhileTheyPlay) {
    Style::SetUsePersistentBehavior(false);
    Agent* villain = Actor("Villain", {"module_style.prop"}, [](PropertySet& p) {
        p.SetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, false);
        p.SetKeyValue(ActingPaletteClass::kStyleIdleKey, String());
        p.SetKeyValue(ActingPaletteClass::kStyleGuideKey, String());
    });
    Style* style = Style::Get(villain);
    ASSERT_NE(style, nullptr);
    auto styleAnimation = [&](const char* name, const char* key, const char* value) {
        auto* anim = new Animation();
        anim->mLength = 5.0f;
        auto* v = new SingleValue<String>(String(value));
        v->mName = Symbol(key);
        v->mFlags = AnimationValueInterfaceBase::eStyle | AnimationValueInterfaceBase::ePropertyKey;
        anim->AddAnimatedValue(v);
        mpCache->AddCachedObject(String(name), anim);
        return anim;
    };
    AnimationManager* manager = AnimationManager::GetManager(villain, true);
    auto play = [&](Animation* anim) {
        Ptr<PlaybackController> c = new PlaybackController();
        c->SetLength(anim->mLength);
        manager->ApplyAnimation(c, Ptr<Animation>(anim), -1);
        c->Play();
        return c;
    };
    auto frame = [&] {
        Frame();
        AnimationManager::UpdateAnimationManagers(-2);
        PropertySet::UpdatePropertyChanges();
    };
    auto key = [&](const Symbol& k) {
        String v;
        villain->GetPropertySet()->GetKeyValue(k, v, PropertySet::eSearchParents);
        return v;
    };
    Ptr<PlaybackController> guide = play(styleAnimation("guide.anm", "Style Guide", "hero"));
    frame();
    EXPECT_EQ(style->GetStyleGuideName(), "hero");
    Ptr<PlaybackController> mood = play(styleAnimation("mood.anm", "Style Idle", "angry (fuming)"));
    bool on = false;
    villain->GetPropertySet()->GetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, on, PropertySet::eSearchParents);
    EXPECT_TRUE(on);
    frame();
    Status* active = nullptr;
    ASSERT_TRUE(ActingPaletteClass::GetAgentActivePaletteClassStatus("Villain", &active));
    ASSERT_NE(active->mpPaletteClass, nullptr);
    EXPECT_EQ(active->mpPaletteClass->mName, "angry");
    EXPECT_EQ(active->GetGroup()->mName, "fuming");
    // A second chore driving the idle is refused.
    mConsole.Clear();
    Ptr<PlaybackController> rival = play(styleAnimation("rival.anm", "Style Idle", "calm"));
    EXPECT_TRUE(Logged("AddAnimatedValue Warning, > 1 chore with style idle animation attempted to play on agent: Villain"));
    rival->Stop();
    rival->DoPlaybackCompleted();
    EXPECT_EQ(active->mState, Status::eTransitioningIn);   // the rival's end leaves the mood alone
    // The mood's chore ends: idles go off, the key is cleared and the mood stops.
    mood->Stop();
    mood->DoPlaybackCompleted();
    villain->GetPropertySet()->GetKeyValue(ActingPaletteClass::kStyleIdlesOnKey, on, PropertySet::eSearchParents);
    EXPECT_FALSE(on);
    EXPECT_EQ(key(ActingPaletteClass::kStyleIdleKey), "");
    EXPECT_EQ(active->mState, Status::eTransitioningOut);
    guide->Stop();
    guide->DoPlaybackCompleted();
    EXPECT_EQ(key(ActingPaletteClass::kStyleGuideKey), "");
}

TEST_F(StyleModuleTest, ActingScriptFunctions) {
    ActorAgentMapper map;
    map.mActorAgentMap.SetKeyValue(Symbol("Narrator"), String("Hero"));
    ASSERT_TRUE(Save(map, "actors.aam"));
    Prefs()->SetKeyValue(Symbol("Actor to Agent Map"), String("actors.aam"));
    EXPECT_EQ(Run("return ActorToAgent('narrator')"), "Hero");
    EXPECT_EQ(Run("return select('#', AgentToActor())"), "0");
    EXPECT_EQ(Run("local a, b = AgentToActor('Hero', 2) return a .. b"), "Hero2");
    Style::SetUsePersistentBehavior(false);
    Run("StyleIdleUsePersistentBehavior()");
    EXPECT_TRUE(Style::msUsePersistentBehavior);
    // The mood idle of a loaded guide: the default group for an empty group name.
    EXPECT_EQ(Run("return tostring(StyleGuideSetMoodGroupIdle('hero', 'calm', '', 'fume.anm'))"), "true");
    StyleGuide* guide = Handle<StyleGuide>(String("hero.style")).GetObject();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->FindPaletteClass("calm")->GetDefaultActingPaletteGroup()->mIdle.GetName(), "fume.anm");
    EXPECT_EQ(Run("return tostring(StyleGuideSetMoodGroupIdle('hero', 'angry', 'FUMING', 'calm.anm'))"), "true");
    EXPECT_EQ(guide->FindPaletteClass("angry")->FindActingPaletteGroup("fuming")->mIdle.GetName(), "calm.anm");
    for (const char* call : {"StyleGuideSetMoodGroupIdle('hero', 'bored', '', 'calm.anm')",
                             "StyleGuideSetMoodGroupIdle('hero', 'calm', 'none', 'calm.anm')",
                             "StyleGuideSetMoodGroupIdle('hero', 'calm', '', 'missing.anm')",
                             "StyleGuideSetMoodGroupIdle('nobody', 'calm', '', 'calm.anm')"}) {
        mConsole.Clear();
        EXPECT_EQ(Run(std::string("return tostring(") + call + ")"), "false") << call;
        EXPECT_TRUE(Logged("Warning, error in StyleGuideSetMoodIdle")) << call;
    }
}

TEST_F(StyleModuleTest, IdleScriptFunctionsEditThePreferenceInPlace) {
    IdleSlotDefaults slot;
    Prefs()->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), slot);
    EXPECT_EQ(Run("return tostring(IdleGetSlotDefaults('Idle Defaults: Idle Slot 9'))"), "nil");
    EXPECT_TRUE(Logged("Unable to find idle slot defaults with name \"Idle Defaults: Idle Slot 9\""));
    Run("local d = IdleGetSlotDefaults('Idle Defaults: Idle Slot 3')\n"
        "IdleSetSlotDefaultsBasePriority(d, 7)\n"
        "IdleSetSlotDefaultsFriendlyName(d, 'talk')\n"
        "IdleSetSlotDefaultsTransitionTime(d, 'IN', 1.5)\n"
        "IdleSetSlotDefaultsTransitionTime(d, 'sideways', 9)\n"
        "IdleSetSlotDefaultsTransitionStyle(d, 'out', 'LINEAR')\n"
        "IdleSetSlotDefaultsTransitionStyle(d, 'transition', 'immediate')\n"
        "IdleSetSlotDefaultsTransitionStyle(d, 'in', 'wobbly')\n"
        "IdleSetSlotDefaultsBasePriority(nil, 3)");
    const IdleSlotDefaults* stored = IdleSlotDefaults::FindDefaults(IdleConstants::eSlotIdle1 + 2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->mBasePriority, 7);
    EXPECT_EQ(stored->mSlotFriendlyName, Symbol("talk"));
    EXPECT_FLOAT_EQ(stored->mTransitionInDefault.mTransitionTime, 1.5f);
    EXPECT_FLOAT_EQ(stored->mTransitionDefault.mTransitionTime, 0.25f);
    EXPECT_EQ(stored->mTransitionOutDefault.mTransitionStyle, IdleConstants::eStyleLinear);
    EXPECT_EQ(stored->mTransitionDefault.mTransitionStyle, IdleConstants::eStyleImmediate);
    EXPECT_EQ(stored->mTransitionInDefault.mTransitionStyle, IdleConstants::eStyleEase);
}

}  // namespace
