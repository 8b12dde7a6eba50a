// Node kinds as data: defaults, copies that own what they hold, exchange
// entries and collections, condition sets, lines, the kind registry and the
// utilities.
#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgPrefs.h"
#include "DialogGraph/DlgUtils.h"
#include "DlgTestSupport.h"

using namespace dlgtest;

namespace {

class DlgKinds : public ::testing::Test {
protected:
    void SetUp() override { RegisterStandIns(); }
    ConsoleCapture mConsole;
};

TEST_F(DlgKinds, Defaults) {
    DlgNodeIdle idle;
    EXPECT_EQ(idle.mOverrideOptionTime, DlgNodeIdle::eUseDefaults);
    EXPECT_EQ(idle.mOverrideOptionStyle, DlgNodeIdle::eUseDefaults);
    EXPECT_EQ(idle.mTransitionTimeOverride, 0.25f);
    EXPECT_EQ(idle.mTransitionStyleOverride, 4);
    EXPECT_EQ(idle.mIdleSlot, 1);
    EXPECT_EQ(DlgNodeChore().mPriority, 100);
    EXPECT_EQ(DlgNodeCancelChoices().mCancelGroup, 1);
    DlgNodeJump jump;
    EXPECT_EQ(jump.mJumpTargetClass, DlgNodeJump::eToName);
    EXPECT_EQ(jump.mJumpBehavior, DlgNodeJump::eJumpAndExecute);
    EXPECT_TRUE(jump.mJumpToName.IsEmpty());
    DlgNodeSequence seq;
    EXPECT_EQ(seq.mPlaybackMode, DlgNodeSequence::eSequential);
    EXPECT_EQ(seq.mLifetimeMode, DlgNodeSequence::eSingleSequenceRepeatFinal);
    EXPECT_EQ(seq.mElemUseCriteria.mDefaultResult.mVal, DlgNodeCriteria::eDefaultToNotPass);
    DlgNodeSequence::Element e;
    EXPECT_EQ(e.mRepeat, DlgNodeSequence::Element::eOne);
    EXPECT_EQ(e.mPlayPosition, DlgNodeSequence::Element::eUnspecified);
    DlgConditionTime time;
    EXPECT_EQ(time.mDurationClass, DlgConditionTime::eTimed);
    EXPECT_EQ(time.mSeconds, 1.0f);

    // Script nodes take the blocking default when they are made; read ones keep theirs.
    DlgUtils::SetScriptNodeBlockingDefault(true);
    DlgNodeScript blocking;
    DlgUtils::SetScriptNodeBlockingDefault(false);
    EXPECT_TRUE(blocking.mbBlocking);
    EXPECT_FALSE(DlgNodeScript().mbBlocking);
    DlgNodeScript back;
    ASSERT_TRUE(Read(Write(blocking), back));
    EXPECT_TRUE(back.mbBlocking);
}

TEST_F(DlgKinds, InitializeSettlesTheChainContextFromTheKind) {
    const struct { DlgNode* node; int context; } kCases[] = {
        {new DlgNodeChore(), 2}, {new DlgNodeText(), 3}, {new DlgNodeJump(), 1},
        {new DlgNodeChoices(), 2}, {new DlgNodeNotes(), 1}, {new DlgNodeStart(), 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.node->GetClassID());
        c.node->Initialize();
        EXPECT_EQ(c.node->mChainContextTypeID, c.context);
        EXPECT_EQ(c.node->mPrev.mRequiredCCType, c.context);
        EXPECT_EQ(c.node->mNext.mRequiredCCType, c.context);
        delete c.node;
    }
    DlgNodeText data;   // a context already settled stays
    data.mChainContextTypeID = 2;
    data.Initialize();
    EXPECT_EQ(data.mChainContextTypeID, 2);
}

TEST_F(DlgKinds, CopiesOwnTheirChildrenAndConditions) {
    auto source = std::make_unique<DlgNodeChoices>();
    auto* choice = AddChild<DlgChoice>(source->mChoices, "c", "c", Id("x"));
    choice->AddCondition(new DlgConditionInput());
    AddChild<DlgChoicesChildPre>(source->mPreChoice, "p", "p", Id("y"));
    auto copy = std::make_unique<DlgNodeChoices>(*source);
    ASSERT_EQ(copy->mChoices.GetNumChildren(), 1);
    EXPECT_NE(copy->mChoices.GetChild(0), source->mChoices.GetChild(0));
    auto* copied = copy->mChoices.GetChild<DlgChoice>(0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetID(), Id("c"));
    EXPECT_EQ(copied->mLink.GetID(), Id("x"));
    ASSERT_EQ(copied->GetConditions().size(), 1u);
    EXPECT_NE(copied->GetConditions()[0], choice->GetConditions()[0]);
    // The copy's sets are its own members.
    EXPECT_EQ(copy->FindChildSet(DlgNodeChoices::msChildKeyChoices), &copy->mChoices);
    EXPECT_EQ(copy->GetPreChoice()->GetID(), Id("p"));
    source.reset();   // under ASan a shared child would be freed twice here
    EXPECT_EQ(copy->FindChild(Symbol("c")), copied);

    DlgNodeWait wait;
    wait.AddCondition(new DlgConditionTime());
    DlgNodeWait waitCopy(wait);
    ASSERT_EQ(waitCopy.GetConditions().size(), 1u);
    EXPECT_NE(waitCopy.GetConditions()[0], wait.GetConditions()[0]);

    DlgNodeSequence seq;
    AddChild<DlgNodeSequence::Element>(seq.mElements, "e", "e", Id("z"))->mRepeat = 5;
    DlgNodeSequence seqCopy(seq);
    EXPECT_EQ(seqCopy.mElements.GetChild<DlgNodeSequence::Element>(0)->mRepeat, 5);
    EXPECT_NE(seqCopy.mElements.GetChild(0), seq.mElements.GetChild(0));

    DlgNodeLogic logic;
    static_cast<FakeRule*>(logic.mRule.Get(true))->mConditions = "c";
    DlgNodeLogic logicCopy(logic);
    EXPECT_NE(logicCopy.mRule.Get(), logic.mRule.Get());
    EXPECT_EQ(static_cast<const FakeRule*>(logicCopy.mRule.Get())->mConditions, "c");

    DlgNodeExchange exchange;
    exchange.GetLineCollection()->mLines[1].mLangResProxy.mID = 9;
    AddNote(*exchange.GetNoteCollection(), 4, "four");
    DlgNodeExchange exchangeCopy(exchange);
    EXPECT_NE(exchangeCopy.GetLineCollection(), exchange.GetLineCollection());
    EXPECT_EQ(exchangeCopy.GetLine(1)->mLangResProxy.mID, 9u);
    ASSERT_TRUE(exchangeCopy.HasNoteCollection());
    EXPECT_NE(exchangeCopy.GetNoteCollection(), exchange.GetNoteCollection());
    EXPECT_NE(exchangeCopy.GetNoteCollection()->GetNote(4), exchange.GetNoteCollection()->GetNote(4));
    EXPECT_EQ(NoteText(*exchangeCopy.GetNoteCollection(), 4), "four");
}

TEST_F(DlgKinds, ExchangeEntriesAndCollections) {
    DlgNodeExchange x;
    EXPECT_EQ(x.GetLine(3), nullptr);   // makes the empty collection
    EXPECT_TRUE(x.HasLineCollection());
    EXPECT_TRUE(x.mFlags.Test(DlgNodeExchange::eHasLines));
    x.GetLineCollection()->mLines[5].miUniqueID = 5;
    x.GetLineCollection()->mLines[7].miUniqueID = 7;
    AddNote(*x.GetNoteCollection(), 2, "two");
    EXPECT_TRUE(x.mFlags.Test(DlgNodeExchange::eHasNotes));
    const int kEntries[][2] = {{5, 1}, {2, 2}, {7, 1}, {9, 2}, {4, 3}};
    for (const auto& e : kEntries) x.mEntries.Push_Back({e[0], e[1]});

    DCArray<int> ids;
    ids.Push_Back(100);
    EXPECT_EQ(x.GetEntryIDs(DlgNodeExchange::eNote, ids), 2);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 9);

    x.CleanupEntries();   // note 9 does not exist; the unknown type stays
    ASSERT_EQ(x.mEntries.size(), 4);
    EXPECT_EQ(x.mEntries[3].mType, 3);

    x.ClearLineCollection(false);   // lines gone, notes stay in order
    ASSERT_EQ(x.mEntries.size(), 2);
    EXPECT_EQ(x.mEntries[0].mID, 2);
    EXPECT_EQ(x.mEntries[1].mType, 3);
    EXPECT_TRUE(x.HasLineCollection());
    EXPECT_EQ(x.GetLineCollection()->miNextUniqueID, 1);
    x.ClearNoteCollection(true);
    EXPECT_FALSE(x.HasNoteCollection());
    EXPECT_FALSE(x.mFlags.Test(DlgNodeExchange::eHasNotes));
    EXPECT_EQ(x.mEntries.size(), 1);

    std::vector<const LanguageResProxy*> proxies;
    x.GetLineCollection()->mLines[1];
    x.GetLineCollection()->mLines[2];
    EXPECT_TRUE(x.CollectLanguage(proxies));
    EXPECT_EQ(proxies.size(), 2u);
    DlgNodeText text;
    DlgNodeNotes notes;
    EXPECT_TRUE(text.CollectLanguage(proxies));
    EXPECT_FALSE(notes.CollectLanguage(proxies));
    EXPECT_EQ(proxies.size(), 3u);

    Map<String, String> remap;
    remap["Guybrush"] = "Stand-in";
    DlgNodeExchange::SetAgentRemap(remap);
    EXPECT_EQ(DlgNodeExchange::GetAgentRemap().size(), 1u);
    DlgNodeExchange::SetAgentRemap(Map<String, String>());
    EXPECT_TRUE(DlgNodeExchange::GetAgentRemap().empty());
}

TEST_F(DlgKinds, ConditionSetsAndLinesRoundTrip) {
    DlgConditionSet empty;
    const std::string emptyBytes = Write(empty);
    EXPECT_EQ(emptyBytes.substr(emptyBytes.size() - 4), std::string(4, '\0'));

    DlgNodeWait wait;
    wait.AddCondition(new DlgConditionTime());
    wait.AddCondition(new DlgConditionInput());
    DlgNodeWait back;
    back.AddCondition(new DlgConditionRule());   // replaced by what is read
    ASSERT_TRUE(Read(Write(wait), back));
    ASSERT_EQ(back.GetConditions().size(), 2u);
    auto* time = dynamic_cast<DlgConditionTime*>(back.GetConditions()[0]);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->mDurationClass, DlgConditionTime::eTimed);
    EXPECT_EQ(time->mSeconds, 1.0f);
    EXPECT_NE(dynamic_cast<DlgConditionInput*>(back.GetConditions()[1]), nullptr);

    DlgLineCollection lines;
    lines.mLines[3].miUniqueID = 3;
    lines.mLines[3].mLangResProxy.mID = 33;
    lines.miNextUniqueID = 4;
    DlgLineCollection linesBack;
    ASSERT_TRUE(Read(Write(lines), linesBack));
    EXPECT_EQ(linesBack.miNextUniqueID, 4);
    ASSERT_NE(linesBack.GetLine(3), nullptr);
    EXPECT_EQ(linesBack.GetLine(3)->mLangResProxy.mID, 33u);
    for (int n : {0, -1, 4}) EXPECT_EQ(linesBack.GetLine(n), nullptr);
    linesBack.Clear();
    EXPECT_EQ(linesBack.GetLine(3), nullptr);
    EXPECT_EQ(linesBack.miNextUniqueID, 1);
}

TEST_F(DlgKinds, TheGraphsContainersAreRegistered) {
    DialogGraph_RegisterTypes();
    for (const char* name : {"DlgNode", "DlgChild", "DlgChildSet", "DlgNodeLink", "DlgChainHead", "DCArray<Ptr<DlgNode>>",
                             "DCArray<Ptr<DlgFolder>>", "DCArray<Ptr<DlgChild>>", "DCArray<Ptr<DlgChildSet>>",
                             "DCArray<Ptr<DlgNodeClassInfo>>", "DCArray<Ptr<DlgChildClassInfo>>",
                             "Map<Symbol,Ptr<DlgChildSet>>", "Map<int,Symbol>", "Handle<Dlg>", "DlgFolderChild",
                             "Callbacks<DlgObjID>", "HashMap<DlgObjID,DlgObjID,DlgNodeIDHash,DlgNodeIDPredicate>",
                             "HashMap<DlgObjID,Ptr<DlgNode>,DlgNodeIDHash,DlgNodeIDPredicate>",
                             "HashMap<Symbol,DCArray<Ptr<DlgNode>>,Symbol::Hash>", "Set<Ptr<DlgChild>>",
                             "LinkedListBase<Dlg,0>", "Method1<Dlg,DlgObjID,Ptr<Dlg>>", "DlgNodeCriteria", "Set<int>",
                             "WeakPtr<DlgVisibilityConditions>"})
        EXPECT_NE(MetaClassDescription::FindMetaClassDescription(Symbol(name)), nullptr) << name;
}

TEST_F(DlgKinds, OrderedChildSetsAnswerHowManyTheyAdd) {
    DlgNodeExit exit;
    DlgNodeChoices choices;
    DlgNodeSequence sequence;
    DlgNodeConditional conditional;
    const struct { const DlgNode* node; int added; } kCases[] = {
        {&exit, 0}, {&choices, 3}, {&sequence, 1}, {&conditional, 1},
    };
    for (const auto& c : kCases) {
        std::vector<DlgChildSet*> sets(2, nullptr);   // the answer counts only what the node adds
        EXPECT_EQ(c.node->GetOrderedChildSets(sets), c.added) << c.node->GetClassID();
        EXPECT_EQ(sets.size(), 2u + (size_t)c.added);
    }
}

TEST_F(DlgKinds, SequenceRepeatEndMarkerCarriesItsEntryFlag) {
    const MetaClassDescription* desc = MetaClassDescription_Typed<DlgNodeSequence::Element>::GetMetaClassDescription();
    const MetaMemberDescription* repeat = desc->GetMemberDescription("mRepeat");
    ASSERT_NE(repeat, nullptr);
    int entries = 0;
    for (const MetaEnumDescription* e = repeat->mpEnumDescriptions; e; e = e->mpNext, ++entries)
        EXPECT_EQ(e->mFlags, std::string(e->mpEnumName) == "eMaxPlusOne" ? 0x20u : 0u) << e->mpEnumName;
    EXPECT_EQ(entries, 8);
}

TEST_F(DlgKinds, RegistryListsTheKindsInOrder) {
    DlgUtils::Dialog20SetEnabled(true);   // the kinds are registered with the running system
    DlgManager::Initialize();
    const char* kNodes[] = {"Cancel Choices", "Choices", "Conditional", "Chore", "Exchange", "Exit", "Idle", "Jump",
                            "Logic", "Notes", "Script", "Sequence", "Start", "Text", "Wait"};
    const int kIDs[] = {15, 1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 10, 11, 12, 13};
    const unsigned kFlags[] = {0x1, 0x61, 0x62, 0x1, 0x51, 0x1, 0x1, 0x2, 0x1, 0x8, 0x1, 0x62, 0x42, 0x54, 0x1};
    ASSERT_EQ(DlgNode::msNodeClasses.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(kNodes[i]);
        const DlgNodeClassInfo* info = DlgNode::msNodeClasses[i];
        EXPECT_EQ(info->mName, Symbol(kNodes[i]));
        EXPECT_EQ(info->mClassID, kIDs[i]);
        EXPECT_EQ(info->mClassFlags, kFlags[i]);
        std::unique_ptr<DlgNode> made(info->mpFactory->CreateNode());
        EXPECT_EQ(made->GetClassID(), kIDs[i]);
        EXPECT_EQ(made->GetClassFlags(), kFlags[i]);
        EXPECT_EQ(info->mpExampleNode->GetClassInfo(), info);
    }
    const struct { const char* name; int id, owner; const char* keyword; } kChildren[] = {
        {"Choice", 100, 1, "Choice:"}, {"Pre-Choice", 101, 1, "Pre Choice:"}, {"Post-Choice", 102, 1, "Post Choice:"},
        {"Case", 104, 2, "Case:"},     {"Element", 103, 10, "Element:"},
    };
    ASSERT_EQ(DlgChild::msChildClasses.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const DlgChildClassInfo* info = DlgChild::msChildClasses[i];
        EXPECT_EQ(info->mName, Symbol(kChildren[i].name));
        EXPECT_EQ(info->mClassID, kChildren[i].id);
        EXPECT_EQ(info->mOwningNodeClassID, kChildren[i].owner);
        EXPECT_STREQ(info->mpExampleChild->GetTypeKeyword(), kChildren[i].keyword);
    }
    // The registry holds the kinds' own named records, examples and factories.
    EXPECT_EQ(DlgNode::msNodeClasses[4], &DlgNodeExchange::msNodeInfo);
    EXPECT_EQ(DlgNodeExchange::msNodeInfo.mpExampleNode, &DlgNodeExchange::mExampleNode);
    EXPECT_EQ(DlgNodeExchange::msNodeInfo.mpFactory, &DlgNodeExchange::GetFactory());
    EXPECT_EQ(DlgNode::msNodeClasses[0], &DlgNodeCancelChoices::msNodeInfo);
    EXPECT_EQ(DlgChild::msChildClasses[0], &DlgChoice::msChildInfo);
    EXPECT_EQ(DlgChoice::msChildInfo.mpExampleChild, &DlgChoice::mExampleChild);
    EXPECT_EQ(DlgChild::msChildClasses[4], &DlgNodeSequence::Element::msChildInfo);
    DlgFolderChild folderChild;
    EXPECT_STREQ(folderChild.GetTypeKeyword(), "Chain:");
    EXPECT_EQ(folderChild.GetClassInfo()->mClassID, 0);
    DlgManager::Shutdown();
    DlgUtils::ResetDialog20Enabled();
    EXPECT_TRUE(DlgNode::msNodeClasses.empty());
    EXPECT_TRUE(DlgChild::msChildClasses.empty());

    DlgDownstreamVisibilityConditions::Initialize();
    EXPECT_EQ(DlgDownstreamVisibilityConditions::msNodeIDToFlagMap[12], 0x800u);
    EXPECT_EQ(DlgDownstreamVisibilityConditions::msNodeIDToFlagMap[0], 0u);
    EXPECT_EQ(DlgDownstreamVisibilityConditions::msNodeIDToFlagMap[16], 0u);
}

TEST_F(DlgKinds, NodeClassIDByName) {
    const struct { const char* name; bool exact; int id; } kCases[] = {
        {"choices", true, 1}, {"Choices", true, 17}, {"Choices", false, 1}, {"WAIT", false, 13},
        {"text", true, 12},   {"notes", false, 17},  {"cancel choices", false, 17}, {"", false, 17},
    };
    for (const auto& c : kCases) EXPECT_EQ(DlgUtils::NodeClassIDByName(c.name, c.exact), c.id) << c.name;
}

TEST_F(DlgKinds, CommentsAndMarkedText) {
    const struct { const char* in; const char* out; } kStrip[] = {
        {"  Hello there  ", "Hello there"},
        {"Hello [softly] there", "Hello there"},
        {"{nod} Hello", "Hello"},
        {"Stop. [beat] Go", "Stop.  Go"},   // after a full stop two spaces stay
        {"[all comment]", ""},
        {"] not [ a comment", "] not [ a comment"},   // the end marker first: nothing removed
    };
    for (const auto& c : kStrip) {
        String text = c.in;
        DlgUtils::RemoveAllComments(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
    // Each text comes with its pair's span, markers included.
    const struct {
        const char* in;
        const char* begin;
        const char* end;
        std::vector<std::string> out;
        std::vector<std::pair<int, int>> ranges;
    } kMarked[] = {
        {"{nod} hi {wave}", "{", "}", {"nod", "wave"}, {{0, 4}, {9, 14}}},
        {"a <B>x</b> c <b>y", "<b>", "</b>", {"x"}, {{2, 9}}},   // case ignored; an open marker adds nothing
        {"{a {b} c}", "{", "}", {"a {b"}, {{0, 5}}},             // no nesting
        {"none here", "{", "}", {}, {}},
        {"{}", "{", "}", {""}, {{0, 1}}},
        // The end marker overlaps the begin marker: an empty text, still one per span.
        {"ab-ab", "ab", "b", {"", ""}, {{0, 1}, {3, 4}}},
    };
    for (const auto& c : kMarked) {
        DCArray<String> out;
        out.Push_Back("stale");
        DCArray<Range> ranges;
        ranges.Push_Back(Range{7, 7});
        DlgUtils::RetrieveMarkedText(c.in, out, c.begin, c.end, &ranges);
        std::vector<std::string> got;
        for (const String& s : out) got.push_back(s);
        EXPECT_EQ(got, c.out) << c.in;
        std::vector<std::pair<int, int>> spans;
        for (const Range& r : ranges) spans.emplace_back(r.min, r.max);
        EXPECT_EQ(spans, c.ranges) << c.in;
        // Without the ranges argument the texts are the same.
        DCArray<String> alone;
        DlgUtils::RetrieveMarkedText(c.in, alone, c.begin, c.end);
        EXPECT_EQ(alone.GetSize(), out.GetSize()) << c.in;
    }
}

TEST_F(DlgKinds, TheSwitchTurnsOnOnceAndStaysOn) {
    DlgUtils::ResetDialog20Enabled();
    EXPECT_FALSE(DlgUtils::Dialog20Enabled());   // no file system, no file: classic
    DlgUtils::Dialog20SetEnabled(false);
    EXPECT_TRUE(mConsole.lines.empty());
    DlgUtils::ResetDialog20Enabled();
    DlgUtils::Dialog20SetEnabled(true);
    EXPECT_TRUE(DlgUtils::Dialog20Enabled());
    EXPECT_EQ(mConsole.Channel("Dlg System"), std::vector<std::string>{"Dialog 2.0 Enabled"});
    DlgUtils::Dialog20SetEnabled(false);
    EXPECT_TRUE(DlgUtils::Dialog20Enabled());
    EXPECT_TRUE(mConsole.Contains("Can't disable Dialog 2.0 once enabled"));
    DlgUtils::ResetDialog20Enabled();
    DlgPrefs::SetDebuggingMode(true);
    EXPECT_TRUE(DlgPrefs::msDebuggingMode);
    DlgPrefs::SetDebuggingMode(false);
}

TEST_F(DlgKinds, PerLanguageDatabaseNamesTakeOnlyLanguages) {
    EXPECT_EQ(Dlg::CreateFilenameForLanguage("Intro.DLOG", "German"), "intro_german.landb");
    EXPECT_EQ(Dlg::CreateFilenameForLanguage("intro", "english"), "intro_english.landb");
    EXPECT_EQ(Dlg::CreateFilenameForLanguage("intro.dlog", "../../secrets"), "");
    EXPECT_EQ(Dlg::CreateFilenameForLanguage("intro.dlog", "Klingon"), "");

    // Without the flag a dialog ignores language changes.
    Dlg dlg;
    dlg.mName = "intro.dlog";
    Dlg::SetGameLanguage("german");
    EXPECT_TRUE(dlg.GetLanguageDBHandle().IsEmpty());
    dlg.mFlags.Set(Dlg::ePerLanguageDB);
    dlg.OnGameLanguageChanged("../etc");
    EXPECT_TRUE(mConsole.Contains("is not a language"));
    EXPECT_TRUE(dlg.GetLanguageDBHandle().IsEmpty());
}

}  // namespace
