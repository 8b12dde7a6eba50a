// Per-language databases: a flagged dialog names the current language's
// database, a change of letter case keeps the handle, and a database is
// found back to its dialog.
#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DlgTestSupport.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/ObjCacheMgr.h"

namespace dlgtest {
struct FakeLanguageDB {
    int mLines = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        pDesc->mpExt = "langdb";
        META_MEMBER(pDesc, FakeLanguageDB, mLines);
    }
};
}  // namespace dlgtest
META_TYPE_NAME(dlgtest::FakeLanguageDB, "LanguageDB")

using namespace dlgtest;

namespace {

TEST(DlgLanguage, PerLanguageDatabaseFollowsTheGameLanguage) {
    RegisterStandIns();
    MetaClassDescription_Typed<FakeLanguageDB>::GetMetaClassDescription();
    ConsoleCapture console;
    ObjCacheMgr cache;
    auto* german = new FakeLanguageDB();
    cache.AddCachedObject("intro_german.langdb", german);

    Dlg dlg;
    dlg.mName = "Intro.dlog";
    static_cast<FakeLanguageDB*>(dlg.GetLangDB())->mLines = 3;   // the embedded one
    EXPECT_EQ(Dlg::FindDlgByLanguageDB(dlg.GetLangDB()), &dlg);
    dlg.OnGameLanguageChanged("german");   // not flagged: ignored
    EXPECT_TRUE(dlg.GetLanguageDBHandle().IsEmpty());

    dlg.mFlags.Set(Dlg::ePerLanguageDB);
    Dlg::SetGameLanguage("german");
    EXPECT_EQ(dlg.GetLanguageDBHandle().GetObjectName(), "intro_german.langdb");
    EXPECT_EQ(dlg.GetLangDB(), german);
    EXPECT_EQ(Dlg::FindDlgByLanguageDB(german), &dlg);
    HandleObjectInfo* record = dlg.GetLanguageDBHandle().GetHandleObjectInfo();
    dlg.OnGameLanguageChanged("GERMAN");
    EXPECT_EQ(dlg.GetLanguageDBHandle().GetHandleObjectInfo(), record);

    // A language whose database is not there: the embedded one answers.
    dlg.OnGameLanguageChanged("french");
    EXPECT_EQ(dlg.GetLanguageDBHandle().GetObjectName(), "intro_french.langdb");
    ASSERT_NE(dlg.GetLangDB(), nullptr);
    EXPECT_EQ(static_cast<FakeLanguageDB*>(dlg.GetLangDB())->mLines, 3);
}

}  // namespace
