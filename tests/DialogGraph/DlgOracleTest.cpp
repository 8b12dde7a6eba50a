// A dialog written by the engine, decoded by a separate Python reader made
// from the file layout alone (dlog_decoder.py): node order, classes, ids and
// member order (a Chore's own members before its node part, an Exchange's
// chore handle first) agree with what was built.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DlgTestSupport.h"
#include "MetaStreamDecoderRun.h"

using namespace dlgtest;

namespace {

std::vector<std::string> Decode(const std::string& bytes) {
    return RunMetaStreamDecoder(QV_SOURCE_DIR "/tests/DialogGraph/dlog_decoder.py", bytes, {
        "int", "unsigned long", "Flags", "float", "bool", "String", "Symbol", "Dlg", "DlgFolder", "DlgFolderChild",
        "DlgChildSet", "DlgConditionSet", "DlgObjectProps", "DlgVisibilityConditions", "DlgNode", "DlgChild",
        "DlgChainHead", "DlgNodeLink", "DlgObjID", "DlgObjIDOwner", "TaskOwner", "DlgObjectPropsOwner",
        "DlgVisibilityConditionsOwner", "DlgDownstreamVisibilityConditions", "DlgNodeStart", "DlgNodeChore",
        "DlgNodeExchange", "DlgNodeChoices", "DlgChoice", "DlgChildSetChoice", "DlgChildSetChoicesChildPre",
        "DlgChildSetChoicesChildPost", "DlgCondition", "DlgConditionTime", "DlgNodeText", "LanguageResProxy",
        "DlgNodeWait", "DlgNodeJump", "DlgNodeSequence", "DlgNodeSequence::Element",
        "DlgNodeSequence::DlgChildSetElement", "DlgNodeCriteria", "DlgNodeCriteria::EnumTestT",
        "DlgNodeCriteria::EnumThresholdT", "DlgNodeCriteria::EnumDefaultResultT"});
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return (size_t)(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

std::string Crc(const char* id) { return std::to_string(Id(id).GetCRC()); }

TEST(DlgOracle, AnIndependentDecoderReadsWhatTheEngineWrites) {
    RegisterStandIns();
    Dlg dlg;
    dlg.mName = "oracle.dlog";
    dlg.mVersion = 4;
    dlg.mProjectID = 0x12345678u;
    DlgFolder* folder = AddFolder(dlg, "folder", "main");
    DlgChild* head = AddChild<DlgFolderChild>(*folder, "head", "h", DlgObjID::msNULL);
    auto* start = AddNode<DlgNodeStart>(dlg, "start", "S");
    Hang(head, start);
    auto* chore = AddNode<DlgNodeChore>(dlg, "chore", "C");
    chore->mPriority = 250;
    chore->mLooping = true;
    Chain(start, chore);
    auto* exchange = AddNode<DlgNodeExchange>(dlg, "exchange", "X");
    Chain(chore, exchange);
    auto* choices = AddNode<DlgNodeChoices>(dlg, "choices", "Ch");
    auto* choice = AddChild<DlgChoice>(choices->mChoices, "choice", "yes", Id("text"));
    auto* time = new DlgConditionTime();
    time->mSeconds = 2.5f;
    choice->AddCondition(time);
    auto* text = AddNode<DlgNodeText>(dlg, "text", "T");
    text->mLangResProxy.mID = 77;
    auto* seq = AddNode<DlgNodeSequence>(dlg, "seq", "Q");
    AddChild<DlgNodeSequence::Element>(seq->mElements, "elem", "e", DlgObjID::msNULL)->mRepeat = 4;
    auto* jump = AddNode<DlgNodeJump>(dlg, "jump", "J");
    jump->mJumpToName = Symbol("T");
    jump->mJumpBehavior = DlgNodeJump::eReturn;
    AddNode<DlgNodeWait>(dlg, "wait", "W");

    const std::vector<std::string> lines = Decode(Write(dlg));
    ASSERT_FALSE(lines.empty());
    auto has = [&](const std::string& l) { return IndexOf(lines, l) < lines.size(); };
    for (const std::string& l : {std::string("dlg.mName=oracle.dlog"), std::string("dlg.mVersion=4"),
                                 std::string("dlg.mProjectID=305419896"), std::string("dlg.nodes=8"),
                                 std::string("node[0] class DlgNodeStart"), std::string("node[1] class DlgNodeChore"),
                                 std::string("node[2] class DlgNodeExchange"), std::string("node[7] class DlgNodeWait"),
                                 std::string("node[1].mPriority=250"), std::string("node[1].mLooping=1"),
                                 std::string("node[4].mLangResProxy.mID=77"),
                                 std::string("node[3].mChoices.Baseclass_DlgChildSet.children[0] class DlgChoice"),
                                 std::string("node[5].mElements.Baseclass_DlgChildSet.children[0].mRepeat=4"),
                                 std::string("node[6].mJumpBehavior=3")})
        EXPECT_TRUE(has(l)) << l;
    const std::string choiceTime = "node[3].mChoices.Baseclass_DlgChildSet.children[0].Baseclass_DlgConditionSet"
                                   ".conditions[0].mSeconds=2.5";
    EXPECT_TRUE(has(choiceTime));
    // Member order: the Chore's priority before its node id, the Exchange's chore handle before its id.
    const std::string choreID = "node[1].Baseclass_DlgNode.Baseclass_DlgObjIDOwner.mDlgObjID.mID=" + Crc("chore");
    EXPECT_LT(IndexOf(lines, "node[1].mPriority=250"), IndexOf(lines, choreID));
    ASSERT_TRUE(has(choreID));
    const std::string exchangeID =
        "node[2].Baseclass_DlgNode.Baseclass_DlgObjIDOwner.mDlgObjID.mID=" + Crc("exchange");
    ASSERT_TRUE(has(exchangeID));
    const size_t handle = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                              return l.rfind("node[2].mhChore", 0) == 0;
                          }) - lines.begin();
    EXPECT_LT(handle, IndexOf(lines, exchangeID));
    EXPECT_TRUE(has("dlg.folder[0].Baseclass_DlgChildSet.children[0] class DlgFolderChild"));
    if (::testing::Test::HasFailure())
        for (const std::string& l : lines) std::printf("%s\n", l.c_str());
}

}  // namespace
