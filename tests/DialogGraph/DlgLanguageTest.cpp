// Language databases of dialogs: a flagged dialog names the current
// language's database, a change of letter case keeps the handle, a database
// is found back to its dialog, a flagged dialog's embedded database leaves the
// global list once read, and clearing a dialog clears its database.
#include <memory>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DlgTestSupport.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/ObjCacheMgr.h"

using namespace dlgtest;

namespace {

bool InGlobalList(const LanguageDB* db) {
    for (LanguageDB* d : LanguageDB::GetList())
        if (d == db) return true;
    return false;
}

void AddLine(LanguageDB& db, unsigned long id) { db.mLanguageResources[id].mID = id; }

TEST(DlgLanguage, PerLanguageDatabaseFollowsTheGameLanguage) {
    RegisterStandIns();
    ConsoleCapture console;
    ObjCacheMgr cache;
    auto* german = new LanguageDB();
    cache.AddCachedObject("intro_german.landb", german);

    Dlg dlg;
    dlg.mName = "Intro.dlog";
    AddLine(*dlg.GetLangDB(), 3);   // the embedded one
    EXPECT_EQ(Dlg::FindDlgByLanguageDB(dlg.GetLangDB()), &dlg);
    dlg.OnGameLanguageChanged("german");   // not flagged: ignored
    EXPECT_TRUE(dlg.GetLanguageDBHandle().IsEmpty());

    dlg.mFlags.Set(Dlg::ePerLanguageDB);
    Dlg::SetGameLanguage("german");
    EXPECT_EQ(dlg.GetLanguageDBHandle().GetObjectName(), "intro_german.landb");
    EXPECT_EQ(dlg.GetLangDB(), german);
    EXPECT_EQ(Dlg::FindDlgByLanguageDB(german), &dlg);
    EXPECT_EQ(Dlg::FindDlgByLanguageDB(&dlg.mLangDB), nullptr);
    HandleObjectInfo* record = dlg.GetLanguageDBHandle().GetHandleObjectInfo();
    dlg.OnGameLanguageChanged("GERMAN");
    EXPECT_EQ(dlg.GetLanguageDBHandle().GetHandleObjectInfo(), record);

    // A language whose database is not there: the embedded one answers.
    dlg.OnGameLanguageChanged("french");
    EXPECT_EQ(dlg.GetLanguageDBHandle().GetObjectName(), "intro_french.landb");
    EXPECT_EQ(dlg.GetLangDB(), &dlg.mLangDB);
    EXPECT_NE(dlg.GetLangDB()->FindResource(3), nullptr);
}

std::vector<std::string> ListedNames() {
    std::vector<std::string> out;
    for (Dlg* d : Dlg::msDlgList) out.push_back(d->mName);
    return out;
}

// Every live dialog is listed once, in order of making; one that goes leaves
// the others in place, so a language change never reaches a dead dialog.
TEST(DlgLanguage, TheDialogListFollowsEveryDialogsLife) {
    RegisterStandIns();
    ConsoleCapture console;
    ObjCacheMgr cache;
    const int before = Dlg::msDlgList.size();
    const struct { int gone; std::vector<std::string> left; } kCases[] = {
        {0, {"b.dlog", "c.dlog"}}, {1, {"a.dlog", "c.dlog"}}, {2, {"a.dlog", "b.dlog"}}};
    for (const auto& c : kCases) {
        std::vector<std::unique_ptr<Dlg>> dlgs;
        for (const char* name : {"a.dlog", "b.dlog", "c.dlog"}) {
            dlgs.push_back(std::make_unique<Dlg>());
            dlgs.back()->mName = name;
            dlgs.back()->mFlags.Set(Dlg::ePerLanguageDB);
        }
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.dlog", "b.dlog", "c.dlog"}));
        dlgs[(size_t)c.gone].reset();
        EXPECT_EQ(ListedNames(), c.left) << c.gone;
        Dlg::SetGameLanguage("german");
        for (const auto& d : dlgs)
            if (d) {
                EXPECT_NE(d->GetLanguageDBHandle().GetObjectName().find("_german.landb"), String::npos) << d->mName;
            }
    }
    EXPECT_EQ(Dlg::msDlgList.size(), before);
}

TEST(DlgLanguage, ReadingAndClearingTheDialogsDatabase) {
    RegisterStandIns();
    ConsoleCapture console;
    ObjCacheMgr cache;
    for (bool perLanguage : {false, true}) {
        SCOPED_TRACE(perLanguage);
        std::string bytes;
        {
            Dlg source;
            AddLine(source.mLangDB, 11);
            if (perLanguage) source.mFlags.Set(Dlg::ePerLanguageDB);
            bytes = Write(source);
        }

        Dlg dlg;
        EXPECT_TRUE(InGlobalList(&dlg.mLangDB));
        ASSERT_TRUE(Read(bytes, dlg));
        EXPECT_NE(dlg.mLangDB.FindResource(11), nullptr);
        // With per-language files the embedded lines are found through the dialog only.
        EXPECT_EQ(InGlobalList(&dlg.mLangDB), !perLanguage);
        EXPECT_EQ(LanguageDB::FindResourceGlobal(11, nullptr, false) != nullptr, !perLanguage);

        AddNode<DlgNodeStart>(dlg, "s", "S");
        dlg.Clear(false);
        EXPECT_NE(dlg.mLangDB.FindResource(11), nullptr);
        dlg.Clear(true);
        EXPECT_EQ(dlg.GetNumNodes(), 0);
        EXPECT_TRUE(dlg.mLangDB.mLanguageResources.empty());
    }
    // Clearing a flagged dialog clears the per-language database it answers.
    auto* german = new LanguageDB();
    AddLine(*german, 12);
    cache.AddCachedObject("clear_german.landb", german);
    Dlg dlg;
    dlg.mName = "clear.dlog";
    dlg.mFlags.Set(Dlg::ePerLanguageDB);
    AddLine(dlg.mLangDB, 13);
    dlg.OnGameLanguageChanged("german");
    ASSERT_EQ(dlg.GetLangDB(), german);
    dlg.Clear(true);
    EXPECT_TRUE(german->mLanguageResources.empty());
    EXPECT_NE(dlg.mLangDB.FindResource(13), nullptr);
}

}  // namespace
