// Object properties and the system settings: the property stream form,
// group matching, system parents, the group record upgrade and unique ids.
#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DialogGraph/DlgSystemSettings.h"
#include "Game/GameEngine.h"
#include "DlgTestSupport.h"
#include "ObjectModel/ObjCacheMgr.h"

using namespace dlgtest;

namespace {

class DlgProps : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandIns();
        mpCache = new ObjCacheMgr();
    }
    void TearDown() override { delete mpCache; }
    // A loaded property set in the cache under the name.
    Handle<PropertySet> CachedSet(const char* name) {
        mpCache->AddCachedObject(name, new PropertySet());
        return Handle<PropertySet>(name);
    }
    DlgSystemSettings* InstallSettings() {
        auto* settings = new DlgSystemSettings();
        mpCache->AddCachedObject(DlgSystemSettings::msSysFilename, settings);
        return settings;
    }
    ObjCacheMgr* mpCache = nullptr;
    ConsoleCapture mConsole;
};

TEST_F(DlgProps, PropertyTypesAndTheirStreamForm) {
    DlgObjectProps props;
    EXPECT_FALSE(props.HasProps(DlgObjectProps::PropsTypeT(3)));
    EXPECT_EQ(props.GetProps(DlgObjectProps::PropsTypeT(3)), nullptr);
    props.ClearProps(DlgObjectProps::PropsTypeT(3));
    EXPECT_EQ(props.mFlags.mFlags, 0u);

    props.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("A"), 1);
    props.GetProps(DlgObjectProps::eProductionProps);   // empty: not written
    props.GetProps(DlgObjectProps::eLangProps)->SetKeyValue(Symbol("B"), String("b"));
    EXPECT_EQ(props.mFlags.mFlags, 0x7u);
    const std::string bytes = Write(props);
    EXPECT_EQ(props.mFlags.mFlags, 0x7u);   // the empty set stays in memory

    DlgObjectProps back;
    back.GetProps(DlgObjectProps::eProductionProps)->SetKeyValue(Symbol("Old"), 1);
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.mFlags.mFlags, 0x5u);   // two sets read: types 1 and 4
    EXPECT_FALSE(back.HasProps(DlgObjectProps::eProductionProps));
    int a = 0;
    String b;
    EXPECT_TRUE(back.GetProps(DlgObjectProps::eUserProps)->GetKeyValue(Symbol("A"), a, PropertySet::eSearchLocal));
    EXPECT_TRUE(back.GetProps(DlgObjectProps::eLangProps)->GetKeyValue(Symbol("B"), b, PropertySet::eSearchLocal));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "b");
}

TEST_F(DlgProps, GroupsMatchByCategory) {
    DlgNodeExchange exchange;
    DlgNodeText text;
    DlgChoice choice;
    DlgFolderChild folderChild;
    const struct {
        int category;
        bool exchange, text, choice, folderChild;
    } kCases[] = {
        {1000, true, true, true, true}, {1001, true, true, false, false}, {1002, false, false, true, true},
        {4, true, false, false, false},  {12, false, true, false, false},  {100, false, false, true, false},
        {0, false, false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.category);
        DlgObjectPropsMap::GroupDefinition g;
        g.mGroupCat = c.category;
        EXPECT_EQ(g.Match(&exchange), c.exchange);
        EXPECT_EQ(g.Match(&text), c.text);
        EXPECT_EQ(g.Match(&choice), c.choice);
        EXPECT_EQ(g.Match(&folderChild), c.folderChild);
    }
}

TEST_F(DlgProps, MatchingGroupsBecomeSystemParents) {
    DlgSystemSettings* settings = InstallSettings();
    settings->mPropsMapUser.Clear();
    Handle<PropertySet> exchanges = CachedSet("exchanges.prop");
    Handle<PropertySet> children = CachedSet("children.prop");
    Handle<PropertySet> production = CachedSet("production.prop");
    auto* g1 = settings->mPropsMapUser.AddGroupDef();
    g1->mGroupCat = 4;
    g1->mhProps = exchanges;
    auto* g2 = settings->mPropsMapUser.AddGroupDef();
    g2->mGroupCat = 1002;
    g2->mhProps = children;
    auto* g3 = settings->mPropsMapProduction.AddGroupDef();
    g3->mGroupCat = 1001;
    g3->mhProps = production;
    EXPECT_EQ(settings->GetPropsMap(DlgObjectProps::eLangProps), nullptr);

    std::unique_ptr<DlgNode> exchange(DlgNodeExchange::GetFactory().CreateNode());
    ASSERT_TRUE(exchange->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_TRUE(exchange->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->IsMyParent(exchanges, false));
    EXPECT_FALSE(exchange->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->IsMyParent(children, false));
    EXPECT_TRUE(exchange->mDlgObjectProps.GetProps(DlgObjectProps::eProductionProps)->IsMyParent(production, false));
    EXPECT_FALSE(exchange->mDlgObjectProps.HasProps(DlgObjectProps::eLangProps));

    DlgNodeText text;
    text.Initialize();
    EXPECT_FALSE(text.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));   // no user group matches

    DlgChoice choice;
    choice.Initialize(false);
    ASSERT_TRUE(choice.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_TRUE(choice.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->IsMyParent(children, false));
    EXPECT_FALSE(choice.mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps));

    // The Exchange's own key is found, the group's through the parent.
    exchanges.GetObject()->SetKeyValue(Symbol("Voice"), String("loud"));
    String voice;
    EXPECT_TRUE(exchange->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
                    ->GetKeyValue(Symbol("Voice"), voice, PropertySet::eSearchParents));
    EXPECT_EQ(voice, "loud");
}

TEST_F(DlgProps, SettingsFileReplacesGroupsUpgradesOldRecordsAndKeepsIdsUnique) {
    DlgSystemSettings written;
    written.mPropsMapUser.Clear();
    auto* kept = written.mPropsMapUser.AddGroupDef();       // id 1
    kept->mGroupCat = 1000;
    auto* old = written.mPropsMapUser.AddGroupDef();        // an old record without an id
    old->miUniqueID = -1;
    old->mVer = 1;
    old->mGroupCat = 3;
    auto* none = written.mPropsMapProduction.AddGroupDef();
    none->miUniqueID = -1;
    none->mVer = 2;
    none->mGroupCat = 7;
    const std::string bytes = Write(written);

    DlgSystemSettings back;
    bool writeback = false;
    ASSERT_TRUE(Read(bytes, back, &writeback));
    EXPECT_TRUE(writeback);
    ASSERT_EQ(back.mPropsMapUser.GetNumGroups(), 2);   // the constructor's group is replaced
    const auto* upgraded = back.mPropsMapUser.GetGroup(1);
    EXPECT_EQ(upgraded->mVer, 2);
    EXPECT_EQ(upgraded->mGroupCat, 1002);
    EXPECT_EQ(back.mPropsMapUser.GetGroup(0)->miUniqueID, 1);
    EXPECT_EQ(upgraded->miUniqueID, 2);   // not a second 1
    ASSERT_EQ(back.mPropsMapProduction.GetNumGroups(), 1);
    EXPECT_EQ(back.mPropsMapProduction.GetGroup(0)->miUniqueID, 1);
    EXPECT_EQ(back.mPropsMapProduction.GetGroup(0)->mGroupCat, 7);

    // Written again, the upgraded file reads without a write-back.
    DlgSystemSettings again;
    ASSERT_TRUE(Read(Write(back), again, &writeback));
    EXPECT_FALSE(writeback);
    EXPECT_EQ(back.mPropsMapUser.AddGroupDef()->miUniqueID, 3);

    // A settings file without groups leaves every object without parents.
    DlgSystemSettings empty;
    empty.mPropsMapUser.Clear();
    DlgSystemSettings* installed = InstallSettings();
    ASSERT_TRUE(Read(Write(empty), *installed));
    DlgChoice choice;
    choice.Initialize(false);
    EXPECT_FALSE(choice.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

TEST_F(DlgProps, GroupCountsBeyondTheDataAreRefused) {
    DlgObjectPropsMap map;
    const std::string bytes = Write(map);   // the body is the count alone
    for (int32_t count : {0x40000000, 1, -1}) {
        SCOPED_TRACE(count);
        std::string bad = bytes;
        bad.replace(bad.size() - 4, 4, std::string(reinterpret_cast<const char*>(&count), 4));
        mConsole.Clear();
        DlgObjectPropsMap back;
        back.AddGroupDef();
        EXPECT_FALSE(Read(bad, back));
        EXPECT_TRUE(mConsole.Contains("DlgObjectPropsMap"));
        EXPECT_EQ(back.GetNumGroups(), 0);
    }
}

}  // namespace

namespace {

TEST_F(DlgProps, PresentationPropertiesFollowThePreference) {
    Handle<PropertySet> presentation = CachedSet("module_dlg_choice_presentation.prop");
    Handle<PropertySet> prefs = CachedSet("prefs-under-test.prop");
    Handle<PropertySet> look = CachedSet("look.prop");
    Handle<PropertySet>& engine = GameEngine::GetPreferences();
    const Handle<PropertySet> saved = engine;
    engine = prefs;
    prefs.GetObject()->SetKeyValue(DlgConstants::strKeyChoicePresentationProps, look);
    DlgNodeChoices::OnProjectPresentationPropsChanged(look);
    EXPECT_TRUE(presentation.GetObject()->IsMyParent(look, false));
    // An empty handle leaves the parent in place.
    prefs.GetObject()->SetKeyValue(DlgConstants::strKeyChoicePresentationProps, Handle<PropertySet>());
    DlgNodeChoices::HookUpPresentationPropsParent();
    EXPECT_TRUE(presentation.GetObject()->IsMyParent(look, false));
    EXPECT_EQ(presentation.GetObject()->GetParentList().size(), 1u);
    // New settings start with the presentation set as a group of every child.
    DlgSystemSettings settings;
    ASSERT_EQ(settings.mPropsMapUser.GetNumGroups(), 1);
    EXPECT_EQ(settings.mPropsMapUser.GetGroup(0)->mGroupCat, 1002);
    EXPECT_EQ(settings.mPropsMapUser.GetGroup(0)->mhProps, presentation);
    engine = saved;
}

}  // namespace
