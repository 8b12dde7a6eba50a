// Localization reaching node-based dialogs through the engine's services: a
// dialog file on disk is loaded when the lookup map names it for a line, and
// locking a line locks the dialog that owns its database.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleCapture.h"
#include "ObjectModel/ObjectModelServices.h"
#include "Render/RenderServices.h"
#include "TestTempDir.h"
#include "Containers/StdGlobals.h"
#include "DialogGraph/Dlg.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgTestSupport.h"
#include "DialogGraph/DlgUtils.h"
#include "Render/RenderObject_Text.h"
#include "GameRules/Rule.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/Thread.h"
#include "Services/ConnectServices.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LocalizationServices.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

class DialogLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        ConnectServices();
        StdGlobals::Initialize();
        MetaStream::Initialize();
        mRoot = QVTestTempDir("dlglang");
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        mpFileSys = new FileSysBase();
        mpData = new DirectoryiPhone();
        mpData->Init(mRoot.string() + "/", false, eFileType_Ordinary);
        mpFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, mpData);
        mpFileSys->AddDirectory(mpData, false);
        mpCache = new ObjCacheMgr();
        GetObjectModelServices().mCache.mResourceExists = [](const String& name) {
            return FileSysBase::pgFileSys && FileSysBase::pgFileSys->ExistResource(name);
        };
    }
    void TearDown() override {
        delete mpCache;
        GetObjectModelServices().mCache = ObjCacheMgr::Services();
        delete mpFileSys;
        delete mpData;
        std::filesystem::remove_all(mRoot);
        EXPECT_TRUE(LanguageDB::GetList().empty());
    }

    // A dialog file whose embedded database holds one English line.
    void WriteDialog(const String& name, unsigned long id, const char* text) {
        {
            Dlg dlg;
            dlg.mName = name;
            LanguageDB* db = dlg.GetLangDB();
            ASSERT_NE(db, nullptr);
            LanguageRes& res = db->mLanguageResources[id];
            res.mID = id;
            LanguageResLocal local;
            local.mText = text;
            local.mLocalInfo.SetLanguage(LocalizeInfo::EnumerateLanguage("english"));
            res.mLocalData.Push_Back(local);
            MetaStream stream;
            ASSERT_TRUE(stream.Open(mpData->GetDirectoryName() + name, MetaStream::eMetaStream_Write));
            ASSERT_TRUE(PerformMetaSerialize(&stream, &dlg));
            ASSERT_TRUE(stream.Close());
        }
        mpData->Init(mpData->GetDirectoryName(), false, eFileType_Ordinary);
    }

    std::filesystem::path mRoot;
    FileSysBase* mpFileSys = nullptr;
    DirectoryiPhone* mpData = nullptr;
    ObjCacheMgr* mpCache = nullptr;
    ConsoleCapture mConsole;
};

TEST_F(DialogLanguage, TheLookupMapLoadsTheDialogAndLocksFollowIt) {
    const unsigned long id = LanguageRes::ConstructID(1, 2, 3);
    WriteDialog("intro.dlog", id, "from the dialog");
    auto* map = new LanguageLookupMap();
    mpCache->AddCachedObject(LanguageLookupMap::msMapName, map);
    LanguageLookupMap::DlgIDSet set;
    set.mIDRange = TRange<unsigned long>(id, id);
    set.mhDlg = "intro.dlog";
    map->mIDSets.Push_Back(set);

    EXPECT_FALSE(GetLocalizationServices().mDlgLoaded("intro.dlog"));
    EXPECT_FALSE(GetLocalizationServices().mDlgLoaded(""));
    EXPECT_EQ(GetLocalizationServices().mDlgLoadLangDB("missing.dlog"), nullptr);

    LanguageDB* db = nullptr;
    LanguageRes* res = LanguageDB::FindResourceGlobal(id, &db, false);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->mLocalData[0].mText, "from the dialog");
    EXPECT_TRUE(GetLocalizationServices().mDlgLoaded("intro.dlog"));

    Handle<Dlg> dlg("intro.dlog");
    ASSERT_NE(dlg.GetObject(), nullptr);
    EXPECT_EQ(GetLocalizationServices().mDlgLoadLangDB("intro.dlog"), db);
    HandleObjectInfo* record = GetLocalizationServices().mFindDlgByLanguageDB(db);
    ASSERT_EQ(record, dlg.GetHandleObjectInfo());
    EXPECT_EQ(GetLocalizationServices().mFindDlgByLanguageDB(nullptr), nullptr);

    // Locking the line locks the dialog's record, unlocking releases it.
    MetaClassDescription* desc = MetaClassDescription_Typed<LanguageRes>::GetMetaClassDescription();
    const int before = record->mLockCount;
    PerformMetaOperation(res, desc, nullptr, eMetaOpResourceLock, nullptr, nullptr);
    EXPECT_EQ(record->mLockCount, before + 1);
    PerformMetaOperation(res, desc, nullptr, eMetaOpResourceUnlock, nullptr, nullptr);
    EXPECT_EQ(record->mLockCount, before);
}

TEST_F(DialogLanguage, ADialogOutsideTheCacheHasNoRecord) {
    Dlg loose;
    loose.mName = "loose.dlog";
    EXPECT_EQ(GetLocalizationServices().mFindDlgByLanguageDB(loose.GetLangDB()), nullptr);
}

// With the engine's rules connected a Logic node holds a real rule and the
// file carries it as one.
TEST_F(DialogLanguage, RulesOfDialogsAreTheEnginesRules) {
    {
        Dlg dlg;
        dlg.mName = "rules.dlog";
        auto* logic = new DlgNodeLogic();
        logic->GetID() = DlgObjID(String("logic"));
        ASSERT_EQ(DlgRuleHolder::GetRuleType(), MetaClassDescription_Typed<Rule>::GetMetaClassDescription());
        Rule* rule = static_cast<Rule*>(logic->mRule.Get(true));
        ASSERT_NE(rule, nullptr);
        rule->mName = "open the door";
        rule->mAgentCategory = "doors";
        dlg.AddNode(logic);
        MetaStream stream;
        ASSERT_TRUE(stream.Open(mpData->GetDirectoryName() + "rules.dlog", MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&stream, &dlg));
        ASSERT_TRUE(stream.Close());
    }
    mpData->Init(mpData->GetDirectoryName(), false, eFileType_Ordinary);
    Handle<Dlg> back("rules.dlog");
    ASSERT_NE(back.GetObject(), nullptr);
    auto* logic = dynamic_cast<DlgNodeLogic*>(back.GetObject()->FindNode(DlgObjID(String("logic"))));
    ASSERT_NE(logic, nullptr);
    const Rule* rule = static_cast<const Rule*>(logic->mRule.Get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->mName, "open the door");
    EXPECT_EQ(rule->mAgentCategory, "doors");
}

// A text object that names a dialog and a node shows the first Text node's
// line found from that node, its comments taken out.
TEST_F(DialogLanguage, TextObjectsShowTheLineOfANodeDialogsTextNode) {
    const unsigned long id = LanguageRes::ConstructID(1, 2, 4);
    {
        Dlg dlg;
        dlg.mName = "sign.dlog";
        LanguageRes& res = dlg.GetLangDB()->mLanguageResources[id];
        res.mID = id;
        LanguageResLocal local;
        local.mText = "Keep [the] out";
        res.mLocalData.Push_Back(local);
        auto* start = dlgtest::AddNode<DlgNodeStart>(dlg, "start", "start");
        auto* text = dlgtest::AddNode<DlgNodeText>(dlg, "sign", "sign");
        text->mLangResProxy = LanguageResProxy(id);
        dlgtest::Chain(start, text);
        MetaStream stream;
        ASSERT_TRUE(stream.Open(mpData->GetDirectoryName() + "sign.dlog", MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&stream, &dlg));
        ASSERT_TRUE(stream.Close());
    }
    mpData->Init(mpData->GetDirectoryName(), false, eFileType_Ordinary);
    // The line is found through the dialog that the lookup map names for it.
    auto* map = new LanguageLookupMap();
    mpCache->AddCachedObject(LanguageLookupMap::msMapName, map);
    LanguageLookupMap::DlgIDSet set;
    set.mIDRange = TRange<unsigned long>(id, id);
    set.mhDlg = "sign.dlog";
    map->mIDSets.Push_Back(set);
    const Handle<Dlg> file("sign.dlog");
    String out = "untouched";
    // Without a dialog manager nothing is fetched.
    EXPECT_FALSE(GetRenderServices().mText.mGetDlgNodeText(file, "start", out));
    EXPECT_EQ(out, "untouched");
    DlgUtils::Dialog20SetEnabled(true);
    DlgManager::Initialize();
    ASSERT_NE(DlgManager::GetManager(), nullptr);
    String brackets = "Keep [the] out";
    DlgUtils::RemoveAllComments(brackets);
    ASSERT_NE(brackets, "Keep [the] out") << "the line carries a comment";
    EXPECT_TRUE(GetRenderServices().mText.mGetDlgNodeText(file, "start", out));
    EXPECT_EQ(out, brackets);
    EXPECT_TRUE(GetRenderServices().mText.mGetDlgNodeText(file, "sign", out));
    EXPECT_FALSE(GetRenderServices().mText.mGetDlgNodeText(file, "nowhere", out));
    EXPECT_FALSE(GetRenderServices().mText.mGetDlgNodeText(Handle<Dlg>("missing.dlog"), "start", out));
    DlgManager::Shutdown();
    DlgUtils::Dialog20SetEnabled(false);
}

}  // namespace
