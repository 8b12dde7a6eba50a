// A resource written by the engine, decoded by a separate Python reader made
// from the file layout alone (dlg_decoder.py): the counts, the ids in
// ascending order, the member order of each element type and their values
// agree with what was built.
#include "ClassicDialogFixture.h"

#include "MetaStreamDecoderRun.h"

namespace {

std::vector<std::string> Decode(const std::string& bytes) {
    return RunMetaStreamDecoder(QV_SOURCE_DIR "/tests/ClassicDialog/dlg_decoder.py", bytes, {
        "int", "unsigned int", "unsigned long", "Flags", "bool", "String", "Symbol", "DArray<int>",
        "DArray<DialogExchange::ExchangeElem>", "DialogResource", "DialogBase", "DialogDialog", "DialogBranch",
        "DialogItem", "DialogExchange", "DialogLine", "DialogText", "LanguageResourceProxy",
        "DialogItem::EnumPlaybackMode"});
}

class DialogOracleTest : public ClassicDialogFixture {};

TEST_F(DialogOracleTest, TheLayoutReadsBackWithoutTheEngine) {
    DialogDialog* d = Dialog("talk");
    DialogBranch* b = Branch(d, "start");
    DialogItem* ask = Item("ask", 1, DialogItem::EnumPlaybackMode::eShuffleRepeatAll);
    ask->mBranchLink = "start";
    Add(b->mItems, ask);
    Add(b->mExitItems, Item("bye"));
    Line(ask->GetExchangeAt(0), 42);
    DialogText* t = mpRes->AddElem<DialogText>();
    t->mName = "sign";
    t->mLangResProxy.mLangID = 7;
    mpRes->mTexts.Push_Back(mpRes->ToID(t));
    mpRes->miNextTextID = 5;
    ASSERT_TRUE(WriteResource(*mpRes, "oracle.dlg"));
    const std::vector<std::string> lines = Decode(ReadUserFile("oracle.dlg"));
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    for (const char* want : {"res.miNextTextID=5", "res.mDialogs=[1]", "res.mTexts=[1]", "counts=[1, 1, 2, 2, 1, 1]",
                             "DialogDialog[1].mName=talk", "DialogDialog[1].mBranches=[1]", "DialogBranch[1].mName=start",
                             "DialogBranch[1].mItems=[1]", "DialogBranch[1].mExitItems=[2]", "DialogItem[1].mName=ask",
                             "DialogItem[1].mBranchLink=start", "DialogItem[1].mPlaybackMode.mVal=3",
                             "DialogItem[1].mExchanges=[1]", "DialogItem[2].mName=bye", "DialogExchange[1].mElems=[(1, 1)]",
                             "DialogLine[1].mLangResProxy.mLangID=42", "DialogText[1].mName=sign",
                             "DialogText[1].mLangResProxy.mLangID=7", "DialogText[1].Baseclass_DialogBase.mDialogElemType=5"})
        EXPECT_TRUE(has(want)) << want << "\n" << all;
}

}  // namespace
