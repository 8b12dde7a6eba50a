// Style guides in both stored layouts with their repairs, class lookups,
// style-guide references with the override map, and the two maps (".sgm",
// ".aam") with their lookups through the preferences.
#include "ActingFixture.h"

#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

class StyleGuideTest : public ActingFixture {
protected:
    // The oldest layout: the members only, the classes by value, the default by index.
    bool SaveOldLayout(StyleGuide& guide, const String& name) {
        guide.mFlags = Flags();
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
        const bool ok = Meta::MetaOperation_Serialize(&guide, MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription(),
                                                      nullptr, &stream) == eMetaOp_Succeed;
        return stream.Close() && ok;
    }
    static ActingPaletteClass NamedClass(const char* name, int uid) {
        ActingPaletteClass pc;
        pc.mName = name;
        pc.miUniqueID = uid;
        pc.AddPalette()->AddResource(String(name) + ".anm");
        return pc;
    }
    int Count(const std::string& part) const {
        int n = 0;
        for (const std::string& l : mLog) n += l.find(part) != std::string::npos;
        return n;
    }
};

TEST_F(StyleGuideTest, ACurrentGuideReadsBackAsWrittenWithoutAMessage) {
    StyleGuide guide;
    ActingPaletteClass* calm = guide.AddPaletteClass(true);
    calm->mName = "calm";
    ActingPaletteClass* angry = guide.AddPaletteClass(true);
    angry->mName = "angry";
    angry->AddActingPaletteGroup("fuming")->mIdle = Ref("fume.anm");
    angry->AddPalette()->AddResource("shout.chore");
    guide.mDefPaletteClassID = angry->miUniqueID;
    guide.mbGeneratesLookAts = false;
    ASSERT_TRUE(Save(guide, "hero.style"));
    mConsole.Clear();
    StyleGuide back;
    bool writeback = true;
    ASSERT_TRUE(Load(back, "hero.style", &writeback));
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    EXPECT_FALSE(writeback);
    ASSERT_EQ(back.mPaletteClassPtrs.size(), 2u);
    EXPECT_EQ(back.mPaletteClassPtrs[0]->miUniqueID, calm->miUniqueID);
    EXPECT_EQ(back.mPaletteClassPtrs[1]->miUniqueID, angry->miUniqueID);
    EXPECT_EQ(back.GetDefaultPaletteClass()->mName, "angry");
    EXPECT_EQ(back.miNextUniqueID, guide.miNextUniqueID);
    EXPECT_FALSE(back.mbGeneratesLookAts);
    EXPECT_TRUE(back.mPaletteClassPtrs[1]->GetOverridableValues()->IsMyParent(back.GetOverridableValuesHandle(), false));
    Set<String> names;
    ASSERT_EQ(PerformMetaOperation(&back, MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription(), nullptr,
                                   eMetaOpGetDependentResources, nullptr, &names),
              eMetaOp_Succeed);
    EXPECT_EQ(names.size(), 2u);   // the empty names of the idle-less moods are not listed
    EXPECT_TRUE(names.count("fume.anm") && names.count("shout.chore"));
}

TEST_F(StyleGuideTest, AnOldGuideIsConvertedWithItsStoredUIDs) {
    StyleGuide old;
    old.mPaletteClasses.Push_Back(NamedClass("calm", 4));
    old.mPaletteClasses.Push_Back(NamedClass("angry", 7));
    old.mDefPaletteClassIndex = 1;
    old.miNextUniqueID = 8;
    ASSERT_TRUE(SaveOldLayout(old, "old.style"));
    mConsole.Clear();
    StyleGuide back;
    bool writeback = false;
    ASSERT_TRUE(Load(back, "old.style", &writeback));
    ASSERT_EQ(back.mPaletteClassPtrs.size(), 2u);
    EXPECT_EQ(back.mPaletteClassPtrs[0]->miUniqueID, 4);
    EXPECT_EQ(back.mPaletteClassPtrs[1]->miUniqueID, 7);
    EXPECT_EQ(back.GetDefaultPaletteClass()->mName, "angry");
    EXPECT_EQ(back.mDefPaletteClassIndex, -1);
    EXPECT_TRUE(back.mPaletteClasses.empty());
    EXPECT_TRUE(back.mFlags.Test(StyleGuide::eCurrentLayout));
    EXPECT_EQ(back.mPaletteClassPtrs[1]->GetPalettes()[0]->GetResources()[0]->mResource.GetName(), "angry.anm");
    EXPECT_TRUE(Logged("Updated StyleGuide: \"old.style\" to most recent version."));
    EXPECT_TRUE(writeback);
    // Written again, it is a current guide.
    ASSERT_TRUE(Save(back, "old.style"));
    mConsole.Clear();
    StyleGuide again;
    ASSERT_TRUE(Load(again, "old.style"));
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(again.GetDefaultPaletteClass()->miUniqueID, 7);
}

TEST_F(StyleGuideTest, BadDefaultsAndMissingUIDsAreRepaired) {
    struct Case { int classes; int index; bool invalidWarning; } cases[] = {{2, 5, true}, {0, 5, false}};
    for (const Case& c : cases) {
        StyleGuide old;
        for (int i = 0; i < c.classes; ++i) old.mPaletteClasses.Push_Back(NamedClass(i ? "b" : "a", i + 1));
        old.mDefPaletteClassIndex = c.index;
        ASSERT_TRUE(SaveOldLayout(old, "bad.style"));
        mConsole.Clear();
        StyleGuide back;
        ASSERT_TRUE(Load(back, "bad.style"));
        EXPECT_EQ(Count("Warning, invalid default palette class specified for StyleGuide \"bad.style\".  Setting "
                        "default to be ActingPaletteClass \"a\""),
                  c.invalidWarning ? 1 : 0);
        EXPECT_EQ(back.mDefPaletteClassIndex, -1);
        if (c.classes) {
            EXPECT_EQ(back.GetDefaultPaletteClass()->mName, "a");
        }
    }
    // A current guide whose class lost its UID and whose default names none.
    StyleGuide guide;
    guide.AddPaletteClass(false)->mName = "first";
    guide.AddPaletteClass(false)->miUniqueID = -1;
    guide.mDefPaletteClassID = 99;
    // Writing stores the guide as it is and mends the one in memory, with the same messages.
    mConsole.Clear();
    ASSERT_TRUE(Save(guide, "g.style"));
    EXPECT_TRUE(Logged("Warning, no default palette class specified for StyleGuide \"g.style\""));
    EXPECT_GE(guide.mPaletteClassPtrs[1]->miUniqueID, 1);
    EXPECT_EQ(guide.GetDefaultPaletteClass()->mName, "first");
    guide.mPaletteClassPtrs[1]->miUniqueID = -1;
    guide.mDefPaletteClassID = 99;
    ASSERT_TRUE(Save(guide, "g.style"));
    mConsole.Clear();
    StyleGuide back;
    bool writeback = false;
    ASSERT_TRUE(Load(back, "g.style", &writeback));
    EXPECT_TRUE(Logged("Warning: While serializing ActingPaletteClass \"please enter class name\", unique ID not found.  Updating..."));
    EXPECT_TRUE(Logged("Warning, no default palette class specified for StyleGuide \"g.style\".  Setting default to be ActingPaletteClass \"first\""));
    EXPECT_FALSE(Logged("Updated StyleGuide"));
    EXPECT_TRUE(writeback);
    EXPECT_GE(back.mPaletteClassPtrs[1]->miUniqueID, 1);
    EXPECT_EQ(back.GetDefaultPaletteClass()->mName, "first");
}

TEST_F(StyleGuideTest, ClassesAreFoundByNameBeforeAlternateNames) {
    StyleGuide guide;
    ActingPaletteClass* a = guide.AddPaletteClass(true);
    a->mName = "Happy";
    a->mAlternateNames.Push_Back("calm");
    ActingPaletteClass* b = guide.AddPaletteClass(false);
    b->mName = "Calm";
    EXPECT_EQ(guide.FindPaletteClass("HAPPY"), a);
    EXPECT_EQ(guide.FindPaletteClass("calm"), b);
    EXPECT_EQ(guide.FindPaletteClass(b->miUniqueID), b);
    EXPECT_EQ(guide.FindPaletteClass("sad"), nullptr);
    EXPECT_EQ(guide.GetDefaultPaletteClass(), a);
}

TEST_F(StyleGuideTest, ReferencesCopyWholeAndFollowTheOverrideMap) {
    StyleGuide* hero = new StyleGuide();
    hero->AddPaletteClass(true)->mName = "calm";
    ActingPaletteClass* heroAngry = hero->AddPaletteClass(false);
    heroAngry->mName = "angry";
    StyleGuide* alt = new StyleGuide();
    alt->AddPaletteClass(true)->mName = "serene";
    ActingPaletteClass* altAngry = alt->AddPaletteClass(false);
    altAngry->mName = "ANGRY";
    StyleGuide* odd = new StyleGuide();
    odd->AddPaletteClass(true)->mName = "other";
    mpCache->AddCachedObject(String("hero.style"), hero);
    mpCache->AddCachedObject(String("alt.style"), alt);
    mpCache->AddCachedObject(String("odd.style"), odd);

    StyleGuideRef ref;
    ref.mhStyleGuide = Handle<StyleGuide>("hero.style");
    ref.SetPaletteClassUID(heroAngry->miUniqueID);
    ref.mPaletteClassGroupUID = 3;
    ref.mPalettesUsed.Push_Back(true);
    StyleGuideRef copy(ref);
    EXPECT_EQ(copy.mhStyleGuide, ref.mhStyleGuide);
    EXPECT_EQ(copy.mPaletteClassUID, ref.mPaletteClassUID);
    EXPECT_EQ(copy.mPaletteClassGroupUID, 3);
    EXPECT_EQ(copy.mPalettesUsed.GetSize(), 1);
    ref.SetPaletteClassUID(1234);
    EXPECT_EQ(ref.mPaletteClassUID, -1);
    EXPECT_TRUE(Logged("SetPaletteClassUID: Warning, palette class with id \"1234\" does not exist in style guide \"hero.style\""));

    // Without a map preference: the warning, and no override.
    EXPECT_EQ(copy.GetStyleGuide(), Handle<StyleGuide>("hero.style"));
    EXPECT_TRUE(Logged("warning: style guide map not specified in prefs"));
    StyleGuideMapper map;
    map.mStyleGuideMap[Handle<StyleGuide>("hero.style")] = Handle<StyleGuide>("alt.style");
    map.mStyleGuideMap[Handle<StyleGuide>("odd.style")] = Handle<StyleGuide>("hero.style");
    StyleGuideMapper read;
    ASSERT_TRUE(RoundTrip(map, read, "guides.sgm"));
    EXPECT_EQ(read.mStyleGuideMap.size(), 2u);
    Prefs()->SetKeyValue(Symbol("Style Guide Override Map"), String("guides.sgm"));
    EXPECT_TRUE(StyleGuideMapper::GetOverriddenStyle(Handle<StyleGuide>("nobody.style")).IsEmpty());
    // The class is found by name (ignoring case) in the replacement.
    EXPECT_EQ(copy.GetStyleGuide(), Handle<StyleGuide>("alt.style"));
    EXPECT_TRUE(copy.mOverridden);
    EXPECT_EQ(copy.mPaletteClassUID, altAngry->miUniqueID);
    EXPECT_EQ(copy.mPaletteClassGroupUID, 3);
    // A replacement without a class of that name leaves the reference as it was.
    StyleGuideRef fromOdd;
    fromOdd.mhStyleGuide = Handle<StyleGuide>("odd.style");
    ActingPaletteClass* extra = odd->AddPaletteClass(false);
    extra->mName = "nothing like it";
    fromOdd.SetPaletteClassUID(extra->miUniqueID);
    EXPECT_EQ(fromOdd.GetStyleGuide(), Handle<StyleGuide>("odd.style"));
    EXPECT_FALSE(fromOdd.mOverridden);
}

TEST_F(StyleGuideTest, AnOldReferenceIndexBecomesAUID) {
    StyleGuide* hero = new StyleGuide();
    hero->AddPaletteClass(true)->mName = "calm";
    ActingPaletteClass* second = hero->AddPaletteClass(false);
    mpCache->AddCachedObject(String("hero.style"), hero);
    struct Case { int index; int uid; bool badWarning; } cases[] = {{1, second->miUniqueID, false}, {9, 1, true}};
    for (const Case& c : cases) {
        StyleGuideRef ref;
        ref.mhStyleGuide = Handle<StyleGuide>("hero.style");
        ref.mPaletteClassIndex = c.index;
        ASSERT_TRUE(Save(ref, "ref.bin"));
        mConsole.Clear();
        StyleGuideRef back;
        bool writeback = false;
        ASSERT_TRUE(Load(back, "ref.bin", &writeback));
        EXPECT_EQ(back.mPaletteClassUID, c.uid) << c.index;
        EXPECT_EQ(back.mPaletteClassIndex, -1);
        EXPECT_TRUE(writeback);
        EXPECT_TRUE(Logged("Updated StyleGuideRef to most recent version."));
        EXPECT_EQ(Logged("Warning, bad ActingPaletteClass index in StyleGuideRef object.  Using default ActingPaletteClass"),
                  c.badWarning);
    }
}

TEST_F(StyleGuideTest, ActorMapsAnswerForOwnKeysIgnoringCase) {
    ActorAgentMapper map;
    map.mActorAgentMap.SetKeyValue(Symbol("Narrator"), String("Tess"));
    map.mActionActors.insert("Stagehand");
    ActorAgentMapper back;
    ASSERT_TRUE(RoundTrip(map, back, "actors.aam"));
    EXPECT_TRUE(back.mActorAgentMap.mPropertyFlags & PropertySet::eActorMap);
    EXPECT_TRUE(back.ActorExists("NARRATOR"));
    EXPECT_EQ(back.ActorToAgent("narrator"), "Tess");
    EXPECT_TRUE(back.IsActionLineActor("stageHAND"));
    EXPECT_FALSE(back.IsActionLineActor("Narrator"));
    // A key the map's parent holds is not the map's.
    Handle<PropertySet> parent(mpCache->AddCachedObject(String("inherited.prop"), new PropertySet()));
    parent->SetKeyValue(Symbol("Ghost"), String("Nobody"));
    back.mActorAgentMap.AddParent(parent, false);
    EXPECT_FALSE(back.ActorExists("Ghost"));
    EXPECT_EQ(back.ActorToAgent("Ghost"), "");
    EXPECT_TRUE(Logged(" warning: unable to find agent for actor: Ghost"));
    // The game's map through the preferences.
    EXPECT_EQ(ActorAgentMapper::GameActorToAgent("Narrator"), "");
    EXPECT_TRUE(Logged("warning: actor agent map not specified in prefs"));
    Prefs()->SetKeyValue(Symbol("Actor to Agent Map"), String("missing.aam"));
    EXPECT_FALSE(ActorAgentMapper::GameActorExists("Narrator"));
    EXPECT_TRUE(Logged("warning: unable to open actor agent map: missing.aam"));
    Prefs()->SetKeyValue(Symbol("Actor to Agent Map"), String("actors.aam"));
    EXPECT_EQ(ActorAgentMapper::GameActorToAgent("Narrator"), "Tess");
    EXPECT_TRUE(ActorAgentMapper::GameIsActionLineActor("stagehand"));
}

}  // namespace
