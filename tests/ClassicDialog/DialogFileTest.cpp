// The ".dlg" file: written and read back whole, unreferenced elements swept,
// the older single enter-item field upgraded, lines stored without rules,
// rules with only else-actions kept, and damaged files refused whole.
#include "ClassicDialogFixture.h"

#include <cstring>

#include "ClassicDialog/DialogResource.h"
#include "ClassicDialog/DialogUtils.h"
#include "GameRules/Rule.h"
#include "Localization/LocalizationServices.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Render/RenderObject_Text.h"
#include "Render/RenderServices.h"

namespace {

class DialogFileTest : public ClassicDialogFixture {
protected:
    // A dialog with a branch, a choice with an exchange and its line, a solo item and a text.
    void BuildSample() {
        DialogDialog* d = Dialog("talk");
        DialogBranch* b = Branch(d, "start");
        DialogItem* ask = Item("ask");
        Add(b->mItems, ask);
        DialogExchange* e = ask->GetExchangeAt(0);
        e->mBranchLink = "start";
        Line(e, AddLine("Hello [waves] there."));
        Solo("alone", 2, DialogItem::EnumPlaybackMode::eShuffleDieOff);
        DialogText* t = mpRes->AddElem<DialogText>();
        t->mName = "sign";
        t->mLangResProxy.mLangID = AddLine("Keep out");
        mpRes->mTexts.Push_Back(mpRes->ToID(t));
        mpRes->miNextDialogID = 7;
        mpRes->miNextChoreID = 9;
        mpRes->mProjectID = 3;
        mpRes->mResourcePath = "dialogs/talk";
        mpRes->mTaskID = 11;
        Link();
    }
    std::string Write(const char* name) {
        EXPECT_TRUE(WriteResource(*mpRes, name));
        return ReadUserFile(name);
    }
    bool Read(DialogResource& into, const char* name) { return ReadResource(into, name); }
    static void PutInt(std::string& bytes, size_t at, int v) { std::memcpy(&bytes[at], &v, 4); }
    static size_t Find(const std::string& bytes, const std::vector<int>& ints) {
        std::string pattern(ints.size() * 4, '\0');
        std::memcpy(pattern.data(), ints.data(), pattern.size());
        return bytes.rfind(pattern);
    }
};

TEST_F(DialogFileTest, WriteAndReadKeepEverything) {
    BuildSample();
    Write("sample.dlg");
    DialogResource back;
    ASSERT_TRUE(Read(back, "sample.dlg"));
    EXPECT_EQ(back.mObjectName, "sample.dlg");
    EXPECT_EQ(back.miNextDialogID, 7);
    EXPECT_EQ(back.miNextChoreID, 9);
    EXPECT_EQ(back.mProjectID, 3);
    EXPECT_EQ(back.mResourcePath, "dialogs/talk");
    EXPECT_EQ(back.mTaskID, 11u);
    DialogDialog* d = back.GetDialog("TALK");
    ASSERT_TRUE(d);
    DialogBranch* start = d->GetStartBranch();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->mParentUID, d->mUID);
    DialogItem* ask = start->GetItemAt(0);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->mName, "ask");
    EXPECT_EQ(ask->mParentUID, start->mUID);
    DialogExchange* e = ask->GetExchangeAt(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->mBranchLink, "start");
    ASSERT_EQ(e->GetNumLines(), 1);
    EXPECT_EQ(e->GetLineAt(0)->mLangResProxy.GetText(true), "Hello [waves] there.");
    EXPECT_EQ(e->GetLineAt(0)->mParentUID, e->mUID);
    DialogItem* alone = back.GetSoloItem("alone", false);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->mPlaybackMode.mVal, DialogItem::EnumPlaybackMode::eShuffleDieOff);
    EXPECT_EQ(alone->mExchanges.size(), 2);
    ASSERT_TRUE(back.GetText("sign"));
    EXPECT_EQ(back.GetText("sign")->mDialogElemType, 5);
    EXPECT_TRUE(d->EnsureHasUniqueIDs());
}

TEST_F(DialogFileTest, EmptyResourceEndsWithSixZeroCounts) {
    const std::string bytes = Write("empty.dlg");
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(bytes.size() - 24), std::string(24, '\0'));
}

// A dialog missing from the list goes with its branch, item, exchange and
// line, one message for the dialog alone; a solo item no branch names stays.
TEST_F(DialogFileTest, UnreferencedElementsAreSwept) {
    BuildSample();
    DialogDialog* lost = Dialog("lost");
    Add(Branch(lost, "start")->mItems, Item("gone"));
    Line(mpRes->GetDialog("lost")->GetStartBranch()->GetItemAt(0)->GetExchangeAt(0), AddLine("never"));
    mpRes->mDialogs.Remove(mpRes->mDialogs.size() - 1);
    DialogLine* stray = mpRes->AddElem<DialogLine>();
    stray->mLangResProxy.mLangID = AddLine("stray words");
    const size_t branches = mpRes->mResBranches.size(), lines = mpRes->mResLines.size();
    mpRes->RemoveUnusedElems();
    EXPECT_EQ(mpRes->mResBranches.size(), branches - 1);
    EXPECT_EQ(mpRes->mResLines.size(), lines - 2);
    EXPECT_TRUE(mpRes->GetSoloItem("alone", false));
    EXPECT_TRUE(mConsole.Contains("Removing unreferenced dialog lost from resource test.dlg"));
    EXPECT_TRUE(mConsole.Contains("Removing unreferenced dialog line stray words from resource test.dlg"));
    EXPECT_FALSE(mConsole.Contains("Removing unreferenced dialog branch"));
    EXPECT_FALSE(mConsole.Contains("Removing unreferenced dialog item"));
}

TEST_F(DialogFileTest, OlderEnterItemFieldIsUpgraded) {
    BuildSample();
    DialogBranch* start = mpRes->GetDialog("talk")->GetStartBranch();
    const int ask = start->mItems[0];
    for (bool alreadyListed : {false, true}) {
        start->mEnterItems.Clear();
        if (alreadyListed) start->mEnterItems.Push_Back(ask);
        start->mEnterItemID = ask;
        Write("old.dlg");
        DialogResource back;
        ASSERT_TRUE(Read(back, "old.dlg"));
        DialogBranch* b = back.GetDialog("talk")->GetStartBranch();
        EXPECT_EQ(b->mEnterItemID, 0);
        ASSERT_EQ(b->mEnterItems.size(), 1);
        EXPECT_EQ(b->mEnterItems[0], ask);
    }
}

TEST_F(DialogFileTest, RulesOnLinesAreDroppedAndElseOnlyRulesKept) {
    BuildSample();
    DialogLine* line = mpRes->GetDialog("talk")->GetStartBranch()->GetItemAt(0)->GetExchangeAt(0)->GetLineAt(0);
    static_cast<Rule*>(line->GetRule())->mActions.mItems["Game Logic"] = LogicGroup::LogicItem(LogicGroup::msGameLogicName);
    static_cast<Rule*>(line->GetRule())->mActions.mItems["Game Logic"].SetKeyValue(Symbol("Said"), true);
    DialogItem* ask = mpRes->GetDialog("talk")->GetStartBranch()->GetItemAt(0);
    Rule* rule = static_cast<Rule*>(ask->GetRule());
    rule->mElse.mItems["Game Logic"] = LogicGroup::LogicItem(LogicGroup::msGameLogicName);
    rule->mElse.mItems["Game Logic"].SetKeyValue(Symbol("Refused"), true);
    Write("rules.dlg");
    DialogResource back;
    ASSERT_TRUE(Read(back, "rules.dlg"));
    DialogItem* item = back.GetDialog("talk")->GetStartBranch()->GetItemAt(0);
    ASSERT_TRUE(item->mFlags.Test(DialogBase::eHasRule));
    Rule* kept = static_cast<Rule*>(item->GetRuleIfAny());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mElse.mItems.size(), 1u);
    EXPECT_EQ(kept->mName, "rules.dlg:ask");
    DialogLine* l = item->GetExchangeAt(0)->GetLineAt(0);
    EXPECT_FALSE(l->mFlags.Test(DialogBase::eHasRule));
    EXPECT_EQ(l->GetRuleIfAny(), nullptr);
}

// Counts that the bytes cannot hold, a body cut short, and an id stored twice.
TEST_F(DialogFileTest, DamagedFilesAreRefusedWhole) {
    const std::string empty = Write("empty.dlg");
    BuildSample();
    const std::string sample = Write("sample.dlg");
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::string huge = empty;
    PutInt(huge, huge.size() - 24, 100000000);
    std::string one = empty;
    PutInt(one, one.size() - 24, 1);
    const Case cases[] = {
        {"dialog count beyond the bytes", huge, "do not fit in what remains"},
        {"one dialog and no bytes for it", one, "do not fit in what remains"},
        {"last text cut short", sample.substr(0, sample.size() - 3), "does not read"},
    };
    for (const Case& c : cases) {
        mConsole.Clear();
        WriteUserFile("bad.dlg", c.bytes);
        DialogResource back;
        MetaStream stream;
        ASSERT_TRUE(stream.Open("bad.dlg", MetaStream::eMetaStream_Read)) << c.what;
        EXPECT_FALSE(PerformMetaSerialize(&stream, &back)) << c.what;
        EXPECT_NE(stream.GetErrorBits(), 0) << c.what << ": the stream keeps the error";
        stream.Close();
        EXPECT_TRUE(back.mResDialogs.empty() && back.mResTexts.empty()) << c.what;
        EXPECT_TRUE(mConsole.Contains(c.message)) << c.what;
    }

    // Two texts under one id: the later one is kept, the earlier freed.
    DialogText* second = mpRes->AddElem<DialogText>();
    second->mName = "later";
    mpRes->mTexts.Push_Back(mpRes->ToID(second));
    std::string twice = Write("twice.dlg");
    const size_t at = Find(twice, {1, 2});   // the texts' ids, the last thing before their bodies
    ASSERT_NE(at, std::string::npos);
    PutInt(twice, at + 4, 1);
    WriteUserFile("twice.dlg", twice);
    DialogResource back;
    ASSERT_TRUE(Read(back, "twice.dlg"));
    ASSERT_EQ(back.mResTexts.size(), 1u);
    EXPECT_EQ(back.mResTexts.begin()->second->mName, "later");
}

// What the layers below read of classic dialogs through the engine's services.
TEST_F(DialogFileTest, TextObjectsAndLinesReachClassicDialogs) {
    BuildSample();
    mpDB->GetResource(mpRes->GetText("sign")->mLangResProxy.mLangID)->SetText("Keep [growls] out");
    String text;
    EXPECT_TRUE(GetRenderServices().mText.mGetDialogLineText(mhRes, "SIGN", text));
    EXPECT_EQ(text, "Keep out");
    EXPECT_FALSE(GetRenderServices().mText.mGetDialogLineText(mhRes, "missing", text));
    // A chore built for an instance names it; an instance's subtitles follow its item.
    int id = 0;
    EXPECT_FALSE(GetLocalizationServices().mClassicBuildingInstanceID(id));
    DialogManager::msDialogManager.SetChoreCreationInstanceID(4);
    EXPECT_TRUE(GetLocalizationServices().mClassicBuildingInstanceID(id));
    EXPECT_EQ(id, 4);
    DialogManager::msDialogManager.SetChoreCreationInstanceID(-1);
    const int instance = DialogManager::msDialogManager.RunDialog(mhRes, "alone", "");
    bool show = false;
    EXPECT_TRUE(GetLocalizationServices().mClassicShowSubtitles(instance, show));
    EXPECT_TRUE(show);
    EXPECT_FALSE(GetLocalizationServices().mClassicShowSubtitles(instance + 1, show));
}

TEST(DialogUtilsTest, CommentsAndMarkers) {
    struct Case {
        const char* in;
        const char* out;
    } comments[] = {
        {"Hello [waves] there", "Hello there"},
        {"Stop. [sighs] Go", "Stop.  Go"},
        {"{silent 2} Quiet now", "Quiet now"},
        {"a ] b [c] d", "a ] b [c] d"},   // an end marker first: nothing removed
        {"  plain  ", "plain"},
    };
    for (const Case& c : comments) {
        String s = c.in;
        DialogUtils::RemoveAllComments(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    std::vector<Range> ranges;
    std::vector<String> texts;
    DialogUtils::RetrieveMarkedText("x[ab]x[y", texts, "[", "]", &ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].min, 1);
    EXPECT_EQ(ranges[0].max, 4);
    EXPECT_EQ(texts, (std::vector<String>{"ab"}));
    DialogUtils::FindMarkerPairs("<B>bold</b>", ranges, "<b>", "</B>");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].max, 10);
}

// Spans are a registered type that reads back as written.
TEST(DialogUtilsTest, RangeIsATypeOfTwoInts) {
    ClassicDialog_RegisterTypes();
    const MetaClassDescription* d = MetaClassDescription_Typed<Range>::GetMetaClassDescription();
    std::vector<std::string> names;
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.push_back(m->mName.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"min", "max"}));
    EXPECT_EQ(d->mClassSize, sizeof(Range));
}

TEST(DialogItemTest, PlaybackModeNames) {
    ConsoleCapture console;
    int v = -1;
    EXPECT_TRUE(DialogItem::EnumPlaybackMode::FromString("shuffle_die_off", v));
    EXPECT_EQ(v, 5);
    String text;
    EXPECT_FALSE(DialogItem::EnumPlaybackMode::ToString(7, text));
    EXPECT_TRUE(console.Contains("MetaOperation_Totring: EnumPlaybackMode - Value \"7\" not found!"));
    EXPECT_FALSE(DialogItem::EnumPlaybackMode::FromString("loop", v));
    EXPECT_TRUE(console.Contains("Enum value \"loop\" not found!"));
}

}  // namespace
