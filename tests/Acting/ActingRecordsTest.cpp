// Acting records: the overridable values and their inheritance, their stored
// forms (current, empty, old), palettes and their resources, palette groups'
// idle transition times, deep copies, and the random integers.
#include "ActingFixture.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Acting/Acting.h"
#include "Foundation/Random.h"

namespace {

class ActingRecordsTest : public ActingFixture {};

TEST_F(ActingRecordsTest, ValuesInheritFromTheLevelAbove) {
    ActingPaletteClass pc;
    pc.CreateKeys();
    *pc.GetScaleRange() = TRange<float>(0.5f, 2.0f);
    ActingPalette* palette = pc.AddPalette();
    // The palette's set lacks the key: it reads (and may write) the class's value.
    TRange<float>* range = palette->GetScaleRange();
    EXPECT_EQ(*range, TRange<float>(0.5f, 2.0f));
    EXPECT_EQ(range, pc.GetScaleRange());
    EXPECT_FALSE(palette->GetOverridableValues()->ExistKey(Acting::kScaleRangeKey, false));
    // A level with no key anywhere above gets its own.
    ActingPalette alone;
    EXPECT_EQ(*alone.GetContributionRange(), TRange<float>());
    EXPECT_TRUE(alone.GetOverridableValues()->ExistKey(Acting::kContributionRangeKey, false));
    // A resource reads its palette's priority.
    palette->SetPriority(7);
    ActingResource* r = palette->AddResource("wave.anm");
    int priority = 0;
    EXPECT_TRUE(r->GetOverridableValuesHandle()->GetKeyValue(Acting::kPriorityKey, priority, PropertySet::eSearchParents));
    EXPECT_EQ(priority, 7);
}

TEST_F(ActingRecordsTest, StoredFormsOfTheOverridableValues) {
    // No values: the marker and the flags word only; reading makes no set.
    ActingResource empty;
    ASSERT_TRUE(Save(empty, "empty.res"));
    const std::string bytes = mFiles.mFiles["empty.res"];
    ActingResource readEmpty;
    ASSERT_TRUE(Load(readEmpty, "empty.res"));
    EXPECT_EQ(readEmpty.GetOverridableValues(), nullptr);
    EXPECT_TRUE(readEmpty.mSerializationFlags.Test(ActingOverridablePropOwner::eNoOverriddenValues));
    // Values round-trip; the stored set carries no parent of ours.
    ActingPalette palette;
    ActingResource* r = palette.AddResource("wave.anm");
    r->SetFadeInOut(0.75f);
    ASSERT_TRUE(Save(*r, "full.res"));
    ActingResource back;
    ASSERT_TRUE(Load(back, "full.res"));
    float fade = 0.0f;
    ASSERT_NE(back.GetOverridableValues(), nullptr);
    EXPECT_TRUE(back.GetOverridableValues()->GetKeyValue(Acting::kFadeTimeKey, fade, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(fade, 0.75f);
    EXPECT_TRUE(back.GetOverridableValues()->GetParentList().empty());
    EXPECT_EQ(back.mResource.GetName(), "wave.anm");
    EXPECT_EQ(r->GetOverridableValues()->GetParentList().size(), 1u);   // the writer's link is back
    EXPECT_GT(mFiles.mFiles["full.res"].size(), bytes.size());
}

TEST_F(ActingRecordsTest, AnOldFileStartsWithTheSetItself) {
    // The old form is the bare property set where the marker would be; the
    // parent it names joins the reader's runtime parent.
    {
        PropertySet base;
        ASSERT_TRUE(Save(base, "base.prop"));
    }
    PropertySet set;
    set.SetKeyValue(Acting::kPriorityKey, 12);
    set.AddParent(Handle<PropertySet>(String("base.prop")), false);
    ASSERT_TRUE(Save(set, "old.set"));
    MetaStream stream;
    ASSERT_TRUE(stream.Open("old.set", MetaStream::eMetaStream_Read));
    ActingPaletteClass above;
    ActingPalette owner;
    owner.SetRuntimePropertyParent(above.GetOverridableValuesHandle());
    ASSERT_TRUE(owner.SerializeOverridable(&stream));
    stream.Close();
    int priority = 0;
    EXPECT_TRUE(owner.GetOverridableValues()->GetKeyValue(Acting::kPriorityKey, priority, PropertySet::eSearchLocal));
    EXPECT_EQ(priority, 12);
    EXPECT_TRUE(owner.GetOverridableValues()->IsMyParent(above.GetOverridableValuesHandle(), false));
    EXPECT_TRUE(owner.GetOverridableValues()->IsMyParent(Handle<PropertySet>(String("base.prop")), false));
}

TEST_F(ActingRecordsTest, PalettesKeepTheirResourcesAndCopyThemDeeply) {
    ActingPalette palette(4);
    EXPECT_EQ(palette.mGroupMembershipUID, 4);
    EXPECT_EQ(palette.mTimeBetweenActions, TRange<float>(2.0f, 10.0f));
    EXPECT_EQ(palette.AddResource("")->mResource.GetName(), "");
    palette.AddResource("Wave.anm");
    palette.AddResource("nod.chore");
    palette.RemoveResource("WAVE.ANM");
    ASSERT_EQ(palette.GetResources().size(), 2u);
    EXPECT_EQ(palette.GetResources()[1]->mResource.GetName(), "nod.chore");
    palette.mName = "talk";
    palette.GetResources()[1]->SetPriority(3);
    palette.SetPreDelay(0.5f);
    // A copy owns its resources: destroying the source leaves it whole.
    auto* source = new ActingPalette(palette);
    ActingPalette copy(*source);
    delete source;
    ASSERT_EQ(copy.GetResources().size(), 2u);
    EXPECT_EQ(copy.GetResources()[1]->mResource.GetName(), "nod.chore");
    int priority = 0;
    copy.GetResources()[1]->GetOverridableValuesHandle()->GetKeyValue(Acting::kPriorityKey, priority,
                                                                     PropertySet::eSearchLocal);
    EXPECT_EQ(priority, 3);
    // DuplicateSelf gives a new UID from the generator and parents resources to the copy.
    UID::Generator gen;
    gen.miNextUniqueID = 40;
    ActingPalette dup;
    palette.DuplicateSelf(dup, gen, Handle<PropertySet>());
    EXPECT_EQ(dup.miUniqueID, 40);
    EXPECT_EQ(gen.miNextUniqueID, 41);
    EXPECT_EQ(dup.mName, "talk");
    ASSERT_EQ(dup.GetResources().size(), 2u);
    EXPECT_TRUE(dup.GetResources()[0]->GetOverridableValues() == nullptr ||
                dup.GetResources()[0]->GetOverridableValues()->IsMyParent(dup.GetOverridableValuesHandle(), false));
    float pre = 0.0f;
    EXPECT_TRUE(dup.GetOverridableValues()->GetKeyValue(Acting::kPreDelayKey, pre, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(pre, 0.5f);
}

TEST_F(ActingRecordsTest, PaletteRoundTripAndEnumerationTexts) {
    ActingPalette palette(2);
    palette.miUniqueID = 9;
    palette.mName = "gestures";
    palette.mActiveDuring.mVal = ActingPalette::EnumActiveDuring::eListening;
    palette.mSpilloutBufPostRange = TRange<float>(0.25f, 0.5f);
    palette.AddResource("a.anm");
    palette.AddResource("b.chore")->SetPostDelay(1.0f);
    ActingPalette back;
    ASSERT_TRUE(RoundTrip(palette, back, "p.pal"));
    EXPECT_EQ(back.miUniqueID, 9);
    EXPECT_EQ(back.mName, "gestures");
    EXPECT_EQ(back.mGroupMembershipUID, 2);
    EXPECT_EQ(back.mActiveDuring.mVal, 3);
    EXPECT_EQ(back.mSpilloutBufPostRange, TRange<float>(0.25f, 0.5f));
    EXPECT_TRUE(back.mFlags.Test(ActingPalette::eCurrentFormat));
    ASSERT_EQ(back.GetResources().size(), 2u);
    EXPECT_EQ(back.GetResources()[1]->mResource.GetName(), "b.chore");
    EXPECT_TRUE(back.GetResources()[1]->GetOverridableValues()->IsMyParent(back.GetOverridableValuesHandle(), false));

    ActingPalette::EnumActiveDuring e;
    EXPECT_EQ(PerformMeta_ToString(e), "talking");
    EXPECT_TRUE(PerformMeta_FromString(e, "always"));
    EXPECT_EQ(e.mVal, 1);
    EXPECT_FALSE(PerformMeta_FromString(e, "Always"));
    EXPECT_EQ(e.mVal, 1);
    EXPECT_TRUE(Logged("MetaOperation_FromString: EnumActiveDuring - Enum value \"Always\" not found!"));
    ActingPalette::EnumEndRelativeTo end;
    end.mVal = 7;
    EXPECT_EQ(PerformMeta_ToString(end), "");
    EXPECT_TRUE(Logged("MetaOperation_Totring: EnumEndRelativeTo - Value \"7\" not found!"));
}

TEST_F(ActingRecordsTest, GroupIdleTransitionTimes) {
    ActingPaletteGroup g;
    bool usedDefault = false;
    struct Case { float override; const char* pref; float expected; bool usedDefault; } cases[] = {
        {-1.0f, nullptr, 0.5f, true},
        {-3.0f, "0.8", 0.8f, true},
        {0.0f, "0.8", 0.0f, false},
        {1.25f, nullptr, 1.25f, false},
    };
    for (const Case& c : cases) {
        Prefs()->RemoveKey(Acting::kStyleIdleTransitionTimeKey);
        if (c.pref) Prefs()->SetKeyValue(Acting::kStyleIdleTransitionTimeKey, (float)std::atof(c.pref));
        g.mIdleTransitionTimeOverride = c.override;
        EXPECT_FLOAT_EQ(g.GetIdleTransitionTime(usedDefault), c.expected) << c.override;
        EXPECT_EQ(usedDefault, c.usedDefault) << c.override;
    }
    // Between two moods: the target's override wins, else the source's time.
    Prefs()->RemoveKey(Acting::kStyleIdleTransitionTimeKey);
    ActingPaletteGroup from, to;
    from.mIdleTransitionTimeOverride = 2.0f;
    EXPECT_FLOAT_EQ(ActingPaletteClass::GetIdleTransitionTime(nullptr, nullptr), 0.5f);
    EXPECT_FLOAT_EQ(ActingPaletteClass::GetIdleTransitionTime(&from, &to), 2.0f);
    to.mIdleTransitionTimeOverride = 0.3f;
    EXPECT_FLOAT_EQ(ActingPaletteClass::GetIdleTransitionTime(&from, &to), 0.3f);
    EXPECT_FLOAT_EQ(ActingPaletteClass::GetIdleTransitionTime(nullptr, &to), 0.3f);
    EXPECT_FLOAT_EQ(ActingPaletteClass::GetIdleTransitionTime(&from, nullptr), 2.0f);
}

TEST_F(ActingRecordsTest, AResourceThatDoesNotLoadIsReportedOnceByItsName) {
    ConstantAnimation("wave.anm", "waveValue", 0.0f);
    ActingPaletteClass pc;
    pc.AddPalette()->AddResource("missing.anm");
    pc.AddPalette()->AddResource("wave.anm");
    mConsole.Clear();
    EXPECT_FALSE(PerformMeta_LoadDependantResources(&pc));
    int named = 0, nameless = 0;
    for (const std::string& l : mLog) {
        named += l.find("\"missing.anm\": Failed to load all dependant resources.") != std::string::npos;
        nameless += l.find("\"\": Failed") != std::string::npos;
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(nameless, 0);   // palettes and classes cannot name themselves
    EXPECT_FALSE(Logged("wave.anm"));
}

// The member lists are part of the stored layouts (their version checks).
TEST_F(ActingRecordsTest, TypeDescriptionsListTheStoredLayouts) {
    struct Member { std::string name, type; bool streamed; };
    auto members = [](const MetaClassDescription* d) {
        std::vector<Member> list;
        for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
            list.push_back({m->mName.c_str(), m->GetMemberClassDescription()->GetToolDescriptionName().c_str(),
                            !(m->mFlags & MetaMemberFlag_NotSerialized)});
        return list;
    };
    auto names = [&](const MetaClassDescription* d) {
        std::vector<std::string> list;
        for (const Member& m : members(d)) list.push_back(m.name);
        return list;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(MetaClassDescription_Typed<ActingPalette>::GetMetaClassDescription()),
              (V{"Baseclass_ActingOverridablePropOwner", "Baseclass_UID::Owner", "mName", "mActiveDuring",
                 "mTimeBetweenActions", "mFirstActionDelayRange", "mSpilloutBufPreRange", "mSpilloutBufPostRange",
                 "mResourcePtrs", "mGroupMembershipUID", "mFlags", "mFirstActionEndRel"}));
    EXPECT_EQ(names(MetaClassDescription_Typed<ActingPaletteClass>::GetMetaClassDescription()),
              (V{"Baseclass_UID::Generator", "Baseclass_UID::Owner", "Baseclass_ActingOverridablePropOwner", "mName",
                 "mPalettePtrs", "mPaletteGroupPtrs", "mAlternateNames", "mDefaultPaletteGroupID", "mFlags"}));
    EXPECT_EQ(names(MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription()),
              (V{"Baseclass_UID::Generator", "Baseclass_ActingOverridablePropOwner", "mDefPaletteClassID",
                 "mbGeneratesLookAts", "mPaletteClassPtrs", "mFlags", "mPaletteClasses", "mDefPaletteClassIndex"}));
    // The owning arrays are listed under their stored type names and never streamed.
    const std::pair<const MetaClassDescription*, const char*> arrays[] = {
        {MetaClassDescription_Typed<ActingPalette>::GetMetaClassDescription(), "DCArray<Ptr<ActingResource>>"},
        {MetaClassDescription_Typed<ActingPaletteClass>::GetMetaClassDescription(), "DCArray<Ptr<ActingPalette>>"},
        {MetaClassDescription_Typed<ActingPaletteClass>::GetMetaClassDescription(), "DCArray<Ptr<ActingPaletteGroup>>"},
        {MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription(), "DCArray<Ptr<ActingPaletteClass>>"},
    };
    for (const auto& [desc, type] : arrays) {
        int found = 0;
        for (const Member& m : members(desc))
            if (m.type == type) {
                ++found;
                EXPECT_FALSE(m.streamed) << type;
            }
        EXPECT_EQ(found, 1) << type;
    }
    // The overridable values are only ever a base: their description makes nothing.
    const MetaClassDescription* base = MetaClassDescription_Typed<ActingOverridablePropOwner>::GetMetaClassDescription();
    EXPECT_EQ(base->New(), nullptr);
    EXPECT_FALSE(base->CanConstruct());
}

TEST(ActingRandom, RandomIntStaysInItsRangeAndReachesEveryValue) {
    srand(7);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::RandomInt(3, 3), 3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::RandomInt(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);
}

}  // namespace
