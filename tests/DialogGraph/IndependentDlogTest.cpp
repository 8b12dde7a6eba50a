// A "dlog" from the independent writer (tests/writers/dialog.py): the dialog,
// its folder, every node kind it holds, their links, visibility, property
// sets, conditions and the embedded database's text load as written, without
// a console line; the engine writes it back byte for byte.
#include <string>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DlgTestSupport.h"
#include "IndependentWriter.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"

using namespace dlgtest;

namespace {

constexpr unsigned long kLine = 1 | 3 << 12 | 2 << 21;

template <class T>
const T* Kind(const Dlg& dlg, const char* id) {
    const DlgNode* n = dlg.FindNode(Id(id));
    EXPECT_NE(n, nullptr) << id;
    const T* kind = dynamic_cast<const T*>(n);
    EXPECT_NE(kind, nullptr) << id << " is of another kind";
    return kind;
}

void ExpectLink(const DlgNodeLink& link, const char* target, int cc, const std::string& where) {
    EXPECT_EQ(link.GetID(), DlgObjID(String(target))) << where;
    EXPECT_EQ(link.mRequiredCCType, cc) << where;
}

void ExpectNode(const DlgNode& n, const char* name, const char* prev, const char* next, uint64_t flags, int cc) {
    EXPECT_EQ(n.mName, Symbol(name)) << name;
    ExpectLink(n.mPrev, prev, 1, std::string(name) + " prev");
    ExpectLink(n.mNext, next, 1, std::string(name) + " next");
    EXPECT_EQ(WordOf(n.mFlags), flags) << name;
    EXPECT_EQ(n.mChainContextTypeID, cc) << name;
}

void ExpectChild(const DlgChild& c, const char* id, const char* name, const char* first) {
    EXPECT_EQ(c.GetID(), Id(id));
    EXPECT_EQ(c.mName, Symbol(name)) << id;
    ExpectLink(c.mLink, first, 1, std::string(id) + " link");
}

const char* const kNull = "_*_**_TheEnd_**_*_";

void ExpectWrittenDlog(Dlg& dlg) {
    EXPECT_EQ(dlg.GetID(), Id("dlg-intro"));
    EXPECT_EQ(dlg.mTaskID, 9);
    EXPECT_EQ(dlg.mName, "intro.dlog");
    EXPECT_EQ(dlg.mVersion, 3);
    EXPECT_EQ(dlg.mDefFolderID, Id("folder-main"));
    EXPECT_EQ(WordOf(dlg.mProjectID), 2u);
    EXPECT_EQ(dlg.mResourcePath, "res/intro");
    EXPECT_EQ(dlg.mChronology, 4);
    EXPECT_EQ(WordOf(dlg.mFlags), 0u);
    ASSERT_NE(dlg.mDependencies.GetResources(), nullptr);
    ASSERT_EQ(dlg.mDependencies.GetResources()->GetSize(), 1);
    EXPECT_EQ((*dlg.mDependencies.GetResources())[0], "wave.chore");

    // The embedded database and the text its line gives each language.
    EXPECT_EQ(dlg.mLangDB.miUniqueID, 3);
    LanguageRes* line = dlg.mLangDB.FindResource(kLine);
    ASSERT_NE(line, nullptr);
    LocalizeInfo english, german;
    english.SetLanguage(1);
    german.SetLanguage(2);
    EXPECT_EQ(line->GetText(english, true), "Shall we go?");
    EXPECT_EQ(line->GetText(german, true), "Gehen wir?");
    EXPECT_EQ(line->GetPrefix(english, true), "Ann");

    ASSERT_EQ(dlg.GetNumFolders(), 1);
    const DlgFolder* folder = dlg.GetFolder(0);
    EXPECT_EQ(folder->GetID(), Id("folder-main"));
    EXPECT_EQ(folder->mName, Symbol("main"));
    EXPECT_EQ(folder->mTaskID, 1);
    ASSERT_EQ(folder->GetChildren().size(), 1u);
    ExpectChild(*folder->GetChildren()[0], "chain-first", "first", "n-start");

    ASSERT_EQ(dlg.GetNumNodes(), 8);
    const char* order[] = {"n-start", "n-choices", "n-text", "n-script", "n-exit", "n-chore", "n-notes", "n-cancel"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dlg.GetNode(i)->GetID(), Id(order[i])) << i;

    if (const auto* start = Kind<DlgNodeStart>(dlg, "n-start"))
        ExpectNode(*start, "Begin", "chain-first", "n-choices", 0x4, 1);
    if (const auto* choices = Kind<DlgNodeChoices>(dlg, "n-choices")) {
        ExpectNode(*choices, "Ask", "n-start", kNull, 0, 1);
        EXPECT_EQ(choices->mTaskID, 4);
        EXPECT_TRUE(choices->mVisCond.mbDiesOff);
        EXPECT_EQ(choices->mVisCond.mScriptVisCond, "return GetFlag(\"asked\") ~= true");
        EXPECT_EQ(WordOf(choices->mVisCond.mDownstreamVisCond.mNodeTypeFlags), 0x800u);
        EXPECT_EQ(choices->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals, 12);
        const auto& yesNo = choices->mChoices.GetChildren();
        ASSERT_EQ(yesNo.size(), 2u);
        ExpectChild(*yesNo[0], "c-yes", "yes", "n-script");
        ExpectChild(*yesNo[1], "c-no", "no", "n-chore");
        const auto* yes = dynamic_cast<const DlgChoice*>(yesNo[0]);
        ASSERT_NE(yes, nullptr);
        ASSERT_EQ(yes->GetConditions().size(), 2u);
        const auto* time = dynamic_cast<const DlgConditionTime*>(yes->GetConditions()[0]);
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->GetID(), Id("cond-time"));
        EXPECT_EQ(time->mDurationClass, 2);
        EXPECT_FLOAT_EQ(time->mSeconds, 2.5f);
        EXPECT_NE(dynamic_cast<const DlgConditionInput*>(yes->GetConditions()[1]), nullptr);
        EXPECT_EQ(yes->GetConditions()[1]->GetID(), Id("cond-input"));
        EXPECT_TRUE(dynamic_cast<const DlgChoice*>(yesNo[1])->GetConditions().empty());
        // The user properties of the first choice.
        DlgObjectProps& props = const_cast<DlgChild*>(yesNo[0])->mDlgObjectProps;
        EXPECT_EQ(WordOf(props.mFlags), 1u);
        ASSERT_TRUE(props.HasProps(DlgObjectProps::eUserProps));
        PropertySet* user = props.GetProps(DlgObjectProps::eUserProps);
        int mood = 0;
        String speaker;
        EXPECT_TRUE(user->GetKeyValue(Symbol("Mood"), mood, PropertySet::eSearchLocal));
        EXPECT_TRUE(user->GetKeyValue(Symbol("Speaker"), speaker, PropertySet::eSearchLocal));
        EXPECT_EQ(mood, 3);
        EXPECT_EQ(speaker, "Ann");
        EXPECT_FALSE(yesNo[1]->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
        ASSERT_EQ(choices->mPreChoice.GetChildren().size(), 1u);
        ExpectChild(*choices->mPreChoice.GetChildren()[0], "c-pre", "pre", "n-text");
        ASSERT_EQ(choices->mPostChoice.GetChildren().size(), 1u);
        ExpectChild(*choices->mPostChoice.GetChildren()[0], "c-post", "post", kNull);
    }
    if (const auto* text = Kind<DlgNodeText>(dlg, "n-text")) {
        ExpectNode(*text, "Say", "c-pre", kNull, 0x4, 1);
        EXPECT_EQ(WordOf(text->mLangResProxy.mID), kLine);
    }
    if (const auto* script = Kind<DlgNodeScript>(dlg, "n-script")) {
        ExpectNode(*script, "Run", "c-yes", "n-exit", 0x4, 2);
        EXPECT_EQ(script->mScriptText, "SetFlag(\"asked\", true)");
        EXPECT_TRUE(script->mbBlocking);
        EXPECT_FALSE(script->mbExecuteOnInstanceRetire);
    }
    if (const auto* exit = Kind<DlgNodeExit>(dlg, "n-exit")) ExpectNode(*exit, "End", "n-script", kNull, 0, 1);
    if (const auto* chore = Kind<DlgNodeChore>(dlg, "n-chore")) {
        ExpectNode(*chore, "Wave", "c-no", kNull, 0x4, 1);
        EXPECT_EQ(NameOf(chore->mChore), "wave.chore");
        EXPECT_EQ(chore->mPriority, 150);
        EXPECT_TRUE(chore->mLooping);
    }
    if (const auto* notes = Kind<DlgNodeNotes>(dlg, "n-notes")) {
        EXPECT_EQ(notes->mNoteText, "Check the timing.");
    }
    if (const auto* cancel = Kind<DlgNodeCancelChoices>(dlg, "n-cancel")) {
        EXPECT_EQ(cancel->mCancelGroup, 6);
    }

    // The lookups the executors use.
    EXPECT_EQ(dlg.FindNode(Symbol("Say")), dlg.FindNode(Id("n-text")));
    EXPECT_NE(dlg.FindChild(Id("c-yes")), nullptr);
}

class IndependentDlog : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandIns();
        GetObjectModelServices().mDependencies.mLoadResource = [](const String&) {};
    }
    void TearDown() override { GetObjectModelServices().mDependencies = DependencyLoaderBase::Services(); }
    ObjCacheMgr mCache;   // handles keep their names through it
};

TEST_F(IndependentDlog, LoadsWholeAndIsWrittenBackAsWritten) {
    const std::string file = RunIndependentWriter("dialog.py", "dlog");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    {
        Dlg dlg;
        ASSERT_TRUE(Read(file, dlg));
        EXPECT_EQ(LinesNaming(console, "test.dlog"), std::vector<std::string>());
        ExpectWrittenDlog(dlg);

        // The engine keeps no texts of the symbols it reads, so it writes none.
        const std::string again = Write(dlg);
        EXPECT_TRUE(SameFile(again, RunIndependentWriter("dialog.py", "dlog --no-symbol-text")))
            << "the engine writes the dialog in another form";
        Dlg reread;
        ASSERT_TRUE(Read(again, reread));
        ExpectWrittenDlog(reread);
    }
}

}  // namespace
