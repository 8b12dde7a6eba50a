// A classic ".dlg" from the independent writer (tests/writers/dialog.py):
// the resource's counters and lists, every element's base part with its
// 32-bit unique and task ids, items, exchanges with their notes, lines and a
// text load as written, without a message naming the file; the engine writes
// it back byte for byte.
#include "ClassicDialogFixture.h"

#include <vector>

#include "ClassicDialog/DialogResource.h"
#include "IndependentWriter.h"

namespace {

std::vector<int> Ints(const DArray<int>& a) {
    std::vector<int> out;
    for (int i = 0; i < a.GetSize(); ++i) out.push_back(a[i]);
    return out;
}

class IndependentDlg : public ClassicDialogFixture {
protected:
    // The game database lines the dialog's proxies name.
    void AddLines() {
        const std::pair<int, const char*> lines[] = {
            {501, "Hello there."}, {502, "Where to?"}, {503, "The north road."}, {504, "Closed for the winter."}};
        for (const auto& [id, text] : lines) mpDB->AddResource(id)->SetText(text);
    }
};

struct Base {
    uint64_t uid, task;
    const char* desc;
    const char* chore;
    int elemType;
};

void ExpectBase(const DialogBase& e, const Base& want, const std::string& where) {
    EXPECT_EQ(WordOf(e.mUID), want.uid) << where;
    EXPECT_EQ(WordOf(e.mTaskID), want.task) << where;
    EXPECT_EQ(e.mDescriptiveName, want.desc) << where;
    EXPECT_EQ(NameOf(e.mhBackgroundChore), want.chore) << where;
    EXPECT_EQ(e.mDialogElemType, want.elemType) << where;
    EXPECT_EQ(WordOf(e.mFlags), 0u) << where;
    EXPECT_FALSE(e.mbHasStyleGuides) << where;
}

void ExpectWrittenDlg(const DialogResource& res) {
    EXPECT_EQ(res.miNextDialogID, 2);
    EXPECT_EQ(res.miNextItemID, 4);
    EXPECT_EQ(res.miNextLineID, 5);
    EXPECT_EQ(res.miNextChoreID, 9);
    EXPECT_EQ(res.mProjectID, 3);
    EXPECT_EQ(res.mResourcePath, "dialogs/talk");
    EXPECT_EQ(WordOf(res.mTaskID), 0xFFFFFFF0u);
    EXPECT_EQ(Ints(res.mDialogs), std::vector<int>{1});
    EXPECT_EQ(Ints(res.mSoloItems), std::vector<int>{3});
    EXPECT_EQ(Ints(res.mTexts), std::vector<int>{1});
    ASSERT_EQ(res.mResDialogs.size(), 1u);
    ASSERT_EQ(res.mResBranches.size(), 1u);
    ASSERT_EQ(res.mResItems.size(), 3u);
    ASSERT_EQ(res.mResExchanges.size(), 3u);
    ASSERT_EQ(res.mResLines.size(), 4u);
    ASSERT_EQ(res.mResTexts.size(), 1u);

    const DialogDialog* d = res.mResDialogs.at(1);
    ExpectBase(*d, {0xC0000001, 12, "", "bg.chore", 0}, "dialog");
    EXPECT_EQ(d->mName, "talk");
    EXPECT_EQ(Ints(d->mBranches), std::vector<int>{1});

    const DialogBranch* b = res.mResBranches.at(1);
    ExpectBase(*b, {0xC0000002, 0, "first branch", "", 0}, "branch");
    EXPECT_EQ(b->mName, "start");
    EXPECT_EQ(Ints(b->mItems), std::vector<int>{2});
    EXPECT_EQ(Ints(b->mEnterItems), std::vector<int>{1});
    EXPECT_TRUE(Ints(b->mExitItems).empty());
    EXPECT_EQ(b->mEnterScript, "enter()");
    EXPECT_EQ(b->mExitScript, "leave()");
    EXPECT_TRUE(b->mPersistBGChore);
    EXPECT_EQ(b->mParentUID, d->mUID);

    const DialogItem* greet = res.mResItems.at(1);
    ExpectBase(*greet, {0xC0000003, 0x80000001, "greeting", "", 0}, "greet");
    EXPECT_EQ(greet->mName, "greet");
    EXPECT_EQ(Ints(greet->mExchanges), std::vector<int>{1});
    EXPECT_EQ(greet->mPlaybackMode.mVal, 2);
    EXPECT_EQ(greet->mEnterScript, "print(\"in\")");
    EXPECT_EQ(greet->mExitScript, "print(\"out\")");
    EXPECT_EQ(greet->mExitTrigger, 1);
    EXPECT_TRUE(greet->mbSpoken);
    EXPECT_TRUE(greet->mbFallbackModeOn);
    EXPECT_EQ(greet->mFallbackInput, 1);
    EXPECT_TRUE(greet->mbResetCurExchangeOnBranchReEntry);
    EXPECT_FALSE(greet->mbAllowAutoActing);
    EXPECT_TRUE(greet->mbCutscene);
    EXPECT_EQ(NameOf(greet->mhTexture), "greet.d3dtx");
    EXPECT_EQ(greet->mUserData, Symbol("greet-data"));
    EXPECT_EQ(greet->mParentUID, b->mUID);

    const DialogItem* ask = res.mResItems.at(2);
    ExpectBase(*ask, {0xC0000004, 0, "", "", 0}, "ask");
    EXPECT_EQ(ask->mDispTextProxy.mLangID, 502);
    EXPECT_EQ(ask->mPlaybackMode.mVal, 6);
    EXPECT_EQ(ask->mBranchLink, "start");
    EXPECT_FALSE(ask->mbSpoken);
    EXPECT_TRUE(ask->mbAllowAutoActing);
    EXPECT_EQ(res.mResItems.at(3)->mName, "alone");
    EXPECT_EQ(res.mResItems.at(3)->mPlaybackMode.mVal, 5);

    const DialogExchange* first = res.mResExchanges.at(1);
    ExpectBase(*first, {0xC0000005, 0, "", "", 0}, "exchange 1");
    ASSERT_EQ(first->mElems.mElems.size(), 1u);
    EXPECT_EQ(first->mElems.mElems[0].mID, 1);
    EXPECT_EQ(first->mElems.mElems[0].mType, 1);
    EXPECT_EQ(first->mEnterScript, "wave()");
    EXPECT_EQ(NameOf(first->mhChore), "greet.chore");
    Ptr<Note> note = first->mNotes.GetNote(1);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->mName, "timing");
    EXPECT_EQ(note->miNextUniqueID, 2);
    ASSERT_EQ(note->mEntries.GetSize(), 1);
    const Note::Entry& entry = *note->mEntries[0];
    EXPECT_EQ(entry.mAuthor, "kim");
    EXPECT_EQ(entry.mCategory, "todo");
    EXPECT_EQ(entry.mText, "Shorter pause.");
    EXPECT_EQ(entry.mStamp.mYday, 300);
    EXPECT_EQ(entry.mStamp.mYear, 120);
    EXPECT_EQ(entry.mStamp.mIsdst, 1);

    const DialogExchange* second = res.mResExchanges.at(2);
    ASSERT_EQ(second->mElems.mElems.size(), 2u);
    EXPECT_EQ(second->mElems.mElems[1].mID, 3);
    EXPECT_EQ(second->mBranchLink, "start");
    EXPECT_EQ(second->mExitScript, "done()");
    EXPECT_EQ(second->mExitTrigger, 2);
    EXPECT_EQ(second->mDispTextProxy.mLangID, 502);
    EXPECT_EQ(second->mParentUID, ask->mUID);

    for (int n = 1; n <= 4; ++n) {
        const DialogLine* line = res.mResLines.at(n);
        ExpectBase(*line, {0xC0000010u + n, 0, "", "", 0}, "line " + std::to_string(n));
        EXPECT_EQ(line->mLangResProxy.mLangID, 500 + n);
    }
    const char* texts[] = {"Hello there.", "Where to?", "The north road.", "Closed for the winter."};
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(res.mResLines.at(n)->mLangResProxy.GetText(true), texts[n - 1]);
    const DialogText* sign = res.mResTexts.at(1);
    ExpectBase(*sign, {0xC0000020, 0, "", "", 5}, "text");
    EXPECT_EQ(sign->mName, "sign");
    EXPECT_EQ(const_cast<DialogText*>(sign)->mLangResProxy.GetText(true), texts[3]);
}

TEST_F(IndependentDlg, LoadsWholeAndIsWrittenBackAsWritten) {
    AddLines();
    const std::string file = RunIndependentWriter("dialog.py", "dlg");
    ASSERT_FALSE(file.empty());
    WriteUserFile("talk.dlg", file);
    mConsole.Clear();
    DialogResource res;
    ASSERT_TRUE(ReadResource(res, "talk.dlg"));
    EXPECT_EQ(LinesNaming(mConsole, "talk.dlg"), std::vector<std::string>());
    EXPECT_EQ(res.mObjectName, "talk.dlg");
    ExpectWrittenDlg(res);

    // The engine keeps no texts of the symbols it reads, so it writes none.
    ASSERT_TRUE(WriteResource(res, "again.dlg"));
    EXPECT_TRUE(SameFile(ReadUserFile("again.dlg"), RunIndependentWriter("dialog.py", "dlg --no-symbol-text")))
        << "the engine writes the classic dialog in another form";
    DialogResource reread;
    ASSERT_TRUE(ReadResource(reread, "again.dlg"));
    ExpectWrittenDlg(reread);
}

}  // namespace
