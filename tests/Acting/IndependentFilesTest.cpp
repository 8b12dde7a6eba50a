// Acting files from the independent writer (tests/writers/acting.py and
// game.py): an actor map and a style guide with its classes, palettes,
// resources and groups load with every member as written, without a message,
// and the engine writes them back byte for byte.
#include "ActingFixture.h"

#include "ConsoleCapture.h"
#include "IndependentWriter.h"
#include "MetaBytes.h"

namespace {

class IndependentActingFiles : public ActingFixture {};

void ExpectWrittenActorMap(const ActorAgentMapper& map) {
    EXPECT_EQ(map.ActorToAgent("GUIDE"), "Guide_Agent");
    EXPECT_EQ(map.ActorToAgent("Narrator"), "obj_narrator");
    EXPECT_TRUE(map.ActorExists("guide"));
    EXPECT_FALSE(map.ActorExists("Nobody"));
    EXPECT_EQ(map.mActionActors, (Set<String>{"ACTION", "Stage Direction"}));
    EXPECT_TRUE(map.IsActionLineActor("ACTION"));
    EXPECT_EQ(map.mActorAgentMap.GetNumKeys(), 2);
}

TEST_F(IndependentActingFiles, ActorMapLoadsWholeAndIsWrittenBackAsWritten) {
    const std::string file = RunIndependentWriter("game.py", "aam");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    ActorAgentMapper map;
    ASSERT_TRUE(ReadMetaBytes(file, "actors.aam", map));
    EXPECT_EQ(LinesNaming(console, "actors.aam"), std::vector<std::string>());
    ExpectWrittenActorMap(map);

    // The engine keeps no texts of the symbols it reads, so it writes none.
    const std::string again = WriteMetaBytes(map, "actors.aam");
    EXPECT_TRUE(SameFile(again, RunIndependentWriter("game.py", "aam --no-symbol-text")))
        << "the engine writes the actor map in another form";
    ActorAgentMapper reread;
    ASSERT_TRUE(ReadMetaBytes(again, "actors.aam", reread));
    ExpectWrittenActorMap(reread);
}

template <class T>
T Value(const ActingOverridablePropOwner& owner, const char* key) {
    T v{};
    const PropertySet* values = owner.GetOverridableValues();
    EXPECT_TRUE(values && values->GetKeyValue(Symbol(key), v, PropertySet::eSearchLocal)) << key;
    return v;
}

bool NoValues(const ActingOverridablePropOwner& owner) {
    return !owner.GetOverridableValues() || owner.GetOverridableValues()->GetNumKeys() == 0;
}

void ExpectWrittenGuide(StyleGuide& guide) {
    EXPECT_EQ(guide.miNextUniqueID, 4);
    EXPECT_EQ(Value<int>(guide, "Priority"), 5);
    EXPECT_FLOAT_EQ(Value<float>(guide, "Fade Time"), 0.3f);
    EXPECT_FLOAT_EQ(Value<float>(guide, "Pre-Delay"), 0.125f);
    EXPECT_FLOAT_EQ(Value<float>(guide, "Post-Delay"), 0.25f);
    EXPECT_EQ(Value<TRange<float>>(guide, "Scale Range"), TRange<float>(1.0f, 1.5f));
    EXPECT_EQ(Value<TRange<float>>(guide, "Contribution Range"), TRange<float>(0.5f, 1.0f));
    const ResourceGroups groups = Value<ResourceGroups>(guide, "Resource Groups");
    EXPECT_EQ(groups.mGroups.size(), 2u);
    EXPECT_FLOAT_EQ(groups.mGroups.at("face"), 0.5f);
    EXPECT_EQ(guide.mDefPaletteClassID, 3);
    EXPECT_FALSE(guide.mbGeneratesLookAts);
    EXPECT_EQ(guide.mDefPaletteClassIndex, -1);
    ASSERT_EQ(guide.mPaletteClassPtrs.size(), 2u);
    EXPECT_EQ(guide.GetDefaultPaletteClass()->mName, "Sad");

    const ActingPaletteClass& happy = *guide.mPaletteClassPtrs[0];
    EXPECT_EQ(happy.mName, "Happy");
    EXPECT_EQ(happy.miUniqueID, 2);
    EXPECT_EQ(happy.miNextUniqueID, 30);
    EXPECT_EQ(Value<int>(happy, "Priority"), 7);
    ASSERT_EQ(happy.mAlternateNames.GetSize(), 2);
    EXPECT_EQ(happy.mAlternateNames[1], "Glad");
    EXPECT_EQ(happy.mDefaultPaletteGroupID, 21);
    ASSERT_EQ(happy.mPalettePtrs.size(), 2u);
    const ActingPalette& gestures = *happy.mPalettePtrs[0];
    EXPECT_EQ(gestures.mName, "Gestures");
    EXPECT_EQ(gestures.miUniqueID, 11);
    EXPECT_FLOAT_EQ(Value<float>(gestures, "Fade Time"), 0.5f);
    EXPECT_EQ(gestures.mActiveDuring.mVal, 2);
    EXPECT_EQ(gestures.mTimeBetweenActions, TRange<float>(2.0f, 10.0f));
    EXPECT_EQ(gestures.mFirstActionDelayRange, TRange<float>(0.5f, 1.5f));
    EXPECT_EQ(gestures.mSpilloutBufPreRange, TRange<float>(0.0f, 0.25f));
    EXPECT_EQ(gestures.mSpilloutBufPostRange, TRange<float>(0.1f, 0.2f));
    EXPECT_EQ(gestures.mGroupMembershipUID, 21);
    EXPECT_EQ(gestures.mFirstActionEndRel.mVal, 2);
    ASSERT_EQ(gestures.mResourcePtrs.size(), 2u);
    EXPECT_EQ(gestures.mResourcePtrs[0]->mResource.mhAnim.GetObjectName(), "wave.anm");
    EXPECT_FLOAT_EQ(Value<float>(*gestures.mResourcePtrs[0], "Pre-Delay"), 0.25f);
    EXPECT_EQ(gestures.mResourcePtrs[1]->mResource.mhChore.GetObjectName(), "nod.chore");
    EXPECT_TRUE(NoValues(*gestures.mResourcePtrs[1]));
    const ActingPalette& listening = *happy.mPalettePtrs[1];
    EXPECT_EQ(listening.mActiveDuring.mVal, 3);
    EXPECT_EQ(listening.mGroupMembershipUID, 22);
    EXPECT_TRUE(listening.mResourcePtrs.empty());
    EXPECT_TRUE(NoValues(listening));
    ASSERT_EQ(happy.mPaletteGroupPtrs.size(), 2u);
    const ActingPaletteGroup& def = *happy.mPaletteGroupPtrs[0];
    EXPECT_EQ(def.mName, "Default");
    EXPECT_EQ(def.miUniqueID, 21);
    EXPECT_EQ(def.mIdle.mhAnim.GetObjectName(), "idle_happy.anm");
    EXPECT_EQ(def.mTalkingIdle.mhAnim.GetObjectName(), "talk_happy.anm");
    EXPECT_EQ(def.mTransitionIn.mhAnim.GetObjectName(), "in.anm");
    EXPECT_EQ(def.mTransitionOut.mhAnim.GetObjectName(), "out.anm");
    const ActingPaletteGroup& bouncy = *happy.mPaletteGroupPtrs[1];
    EXPECT_FLOAT_EQ(bouncy.mWeight, 2.5f);
    EXPECT_FLOAT_EQ(bouncy.mIdleTransitionTimeOverride, 0.75f);

    const ActingPaletteClass& sad = *guide.mPaletteClassPtrs[1];
    EXPECT_EQ(sad.miUniqueID, 3);
    EXPECT_TRUE(NoValues(sad));
    EXPECT_TRUE(sad.mPalettePtrs.empty());
    ASSERT_EQ(sad.mPaletteGroupPtrs.size(), 1u);
    EXPECT_EQ(sad.mPaletteGroupPtrs[0]->mIdle.mhAnim.GetObjectName(), "idle_sad.anm");
}

TEST_F(IndependentActingFiles, StyleGuideLoadsWholeWithoutRepairsAndIsWrittenBackAsWritten) {
    const std::string file = RunIndependentWriter("acting.py", "style");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    StyleGuide guide;
    bool writeback = true;
    ASSERT_TRUE(ReadMetaBytes(file, "hero.style", guide, &writeback));
    EXPECT_EQ(console.lines, std::vector<std::string>());   // no repair, no update
    EXPECT_FALSE(writeback);
    ExpectWrittenGuide(guide);

    // The engine keeps no texts of the symbols it reads, so it writes none.
    const std::string again = WriteMetaBytes(guide, "hero.style");
    EXPECT_TRUE(SameFile(again, RunIndependentWriter("acting.py", "style --no-symbol-text")))
        << "the engine writes the style guide in another form";
    StyleGuide reread;
    ASSERT_TRUE(ReadMetaBytes(again, "hero.style", reread));
    ExpectWrittenGuide(reread);
}

}  // namespace
