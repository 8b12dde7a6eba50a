// The "dlog" stream form: a dialog holding every node kind, written by the
// engine and read back member for member; bytes checked against hand-made
// expectations; malformed files refused with a message.
#include <cstring>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DlgTestSupport.h"
#include "ObjectModel/MetaOperations.h"

using namespace dlgtest;

namespace {

class DlgFile : public ::testing::Test {
protected:
    void SetUp() override { RegisterStandIns(); }
    ConsoleCapture mConsole;
};

void FillCommon(DlgNode* n, int salt) {
    n->mVisCond.mbDiesOff = (salt & 1) != 0;
    n->mVisCond.mScriptVisCond = "GetFlag(" + std::to_string(salt) + ")";
    n->mVisCond.mDownstreamVisCond.mNodeTypeFlags = Flags(0x800);
    n->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals = 10 + salt;
    static_cast<FakeRule*>(n->mVisCond.GetVisRule())->mConditions = "rule" + std::to_string(salt);
    n->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("Salt"), salt);
    n->mTaskID = salt;
}

// Folder "main" -> Start -> Choices {pre, 2 choices, post} ...; every kind once.
void BuildEveryKind(Dlg& dlg) {
    dlg.mName = "every.dlog";
    dlg.mVersion = 7;
    dlg.mProjectID = 0xABCD1234u;
    dlg.mResourcePath = "res/every";
    dlg.mChronology = 3;
    dlg.mDefFolderID = Id("folder");
    DlgFolder* folder = AddFolder(dlg, "folder", "main");
    DlgChild* head = AddChild<DlgFolderChild>(*folder, "chain1", "first", DlgObjID::msNULL);

    auto* start = AddNode<DlgNodeStart>(dlg, "start", "Start");
    Hang(head, start);
    auto* choices = AddNode<DlgNodeChoices>(dlg, "choices", "Choices");
    Chain(start, choices);
    auto* text = AddNode<DlgNodeText>(dlg, "text", "Text");
    auto* exchange = AddNode<DlgNodeExchange>(dlg, "exchange", "Exchange");
    auto* pre = AddChild<DlgChoicesChildPre>(choices->mPreChoice, "pre", "pre", DlgObjID::msNULL);
    auto* c1 = AddChild<DlgChoice>(choices->mChoices, "c1", "yes", DlgObjID::msNULL);
    AddChild<DlgChoice>(choices->mChoices, "c2", "no", DlgObjID::msNULL);
    AddChild<DlgChoicesChildPost>(choices->mPostChoice, "post", "post", DlgObjID::msNULL);
    Hang(c1, exchange);
    Hang(pre, text);
    auto* input = new DlgConditionInput();
    input->GetID() = Id("cond-in");
    auto* time = new DlgConditionTime();
    time->GetID() = Id("cond-time");
    time->mDurationClass = DlgConditionTime::eIndefinitely;
    time->mSeconds = 2.5f;
    auto* rule = new DlgConditionRule();
    rule->GetID() = Id("cond-rule");
    static_cast<FakeRule*>(rule->mRule.Get(true))->mActions = 4;
    c1->AddCondition(input);
    c1->AddCondition(time);
    c1->AddCondition(rule);
    c1->mVisCond.mbDiesOff = true;
    c1->mDlgObjectProps.GetProps(DlgObjectProps::eProductionProps)->SetKeyValue(Symbol("Choice Icon"), String("i"));

    text->mLangResProxy.mID = 77;
    exchange->mhChore = Handle<Chore>();
    exchange->GetLine(0);   // makes the collection
    DlgLineCollection* lines = exchange->GetLineCollection();
    lines->mLines[5].miUniqueID = 5;
    lines->mLines[5].mLangResProxy.mID = 501;
    lines->mLines[7].miUniqueID = 7;
    lines->mLines[7].mLangResProxy.mID = 701;
    lines->miNextUniqueID = 8;
    AddNote(*exchange->GetNoteCollection(), 2, "note two");
    exchange->mEntries.Push_Back({5, DlgNodeExchange::eLine});
    exchange->mEntries.Push_Back({2, DlgNodeExchange::eNote});
    exchange->mEntries.Push_Back({7, DlgNodeExchange::eLine});

    auto* conditional = AddNode<DlgNodeConditional>(dlg, "cond", "Conditional");
    Chain(exchange, conditional);
    auto* case1 = AddChild<DlgConditionalCase>(conditional->mCases, "case1", "case", DlgObjID::msNULL);
    case1->mVisCond.mScriptVisCond = "x > 1";
    auto* chore = AddNode<DlgNodeChore>(dlg, "chore", "Chore");
    Hang(case1, chore);
    chore->mPriority = 250;
    chore->mLooping = true;
    auto* idle = AddNode<DlgNodeIdle>(dlg, "idle", "Idle");
    Chain(chore, idle);
    idle->mOverrideOptionTime = DlgNodeIdle::eOverride;
    idle->mOverrideOptionStyle = DlgNodeIdle::eOverride;
    idle->mTransitionTimeOverride = 1.5f;
    idle->mTransitionStyleOverride = 2;
    idle->mIdleSlot = 3;
    auto* logic = AddNode<DlgNodeLogic>(dlg, "logic", "Logic");
    Chain(idle, logic);
    static_cast<FakeRule*>(logic->mRule.Get(true))->mConditions = "a == b";
    auto* script = AddNode<DlgNodeScript>(dlg, "script", "Script");
    Chain(logic, script);
    script->mScriptText = "print('hi')";
    script->mbBlocking = true;
    script->mbExecuteOnInstanceRetire = true;
    auto* wait = AddNode<DlgNodeWait>(dlg, "wait", "Wait");
    Chain(script, wait);
    auto* wt = new DlgConditionTime();
    wt->GetID() = Id("wait-time");
    wait->AddCondition(wt);
    auto* sequence = AddNode<DlgNodeSequence>(dlg, "seq", "Sequence");
    Chain(wait, sequence);
    sequence->mPlaybackMode = DlgNodeSequence::eShuffle;
    sequence->mLifetimeMode = DlgNodeSequence::eLooping;
    sequence->mElemUseCriteria.mTestType.mVal = DlgNodeCriteria::eForbidden;
    sequence->mElemUseCriteria.mClassFlags = Flags(0x5);
    sequence->mElemUseCriteria.AddClassID(3);
    sequence->mElemUseCriteria.AddClassID(12);
    auto* e1 = AddChild<DlgNodeSequence::Element>(sequence->mElements, "e1", "elem1", DlgObjID::msNULL);
    e1->mRepeat = DlgNodeSequence::Element::eThree;
    e1->mPlayPosition = DlgNodeSequence::Element::eLast;
    auto* jump = AddNode<DlgNodeJump>(dlg, "jump", "Jump");
    Chain(sequence, jump);
    jump->mJumpToLink = DlgNodeLink(Id("start"), 3);
    jump->mJumpToName = Symbol("Start");
    jump->mJumpTargetClass = DlgNodeJump::eToParent;
    jump->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    auto* notes = AddNode<DlgNodeNotes>(dlg, "notes", "Notes");
    Chain(jump, notes);
    notes->mNoteText = "remember";
    auto* cancel = AddNode<DlgNodeCancelChoices>(dlg, "cancel", "Cancel");
    Chain(notes, cancel);
    cancel->mCancelGroup = 9;
    auto* exit = AddNode<DlgNodeExit>(dlg, "exit", "Exit");
    Chain(cancel, exit);
    int salt = 1;
    for (int i = 0; i < dlg.GetNumNodes(); ++i) FillCommon(dlg.GetNode(i), salt++);
    dlg.UpdateChildLookupMap();
}

template <class T>
T* Node(Dlg& dlg, const char* id) {
    T* n = dynamic_cast<T*>(dlg.FindNode(Id(id)));
    EXPECT_NE(n, nullptr) << id;
    return n;
}

TEST_F(DlgFile, EveryNodeKindReadsBackWithItsMembers) {
    Dlg source;
    BuildEveryKind(source);
    const std::string bytes = Write(source);
    Dlg dlg;
    ASSERT_TRUE(Read(bytes, dlg));
    EXPECT_EQ(mConsole.lines, std::vector<std::string>{});

    EXPECT_EQ(dlg.mName, "every.dlog");
    EXPECT_EQ(dlg.mVersion, 7);
    EXPECT_EQ(dlg.mProjectID, 0xABCD1234u);
    EXPECT_EQ(dlg.mResourcePath, "res/every");
    EXPECT_EQ(dlg.mChronology, 3);
    EXPECT_EQ(dlg.mDefFolderID, Id("folder"));
    ASSERT_EQ(dlg.GetNumFolders(), 1);
    ASSERT_EQ(dlg.GetNumNodes(), 15);
    EXPECT_EQ(dlg.GetFolder(0)->mName, Symbol("main"));
    ASSERT_EQ(dlg.GetFolder(0)->GetNumChildren(), 1);
    EXPECT_EQ(dlg.GetFolder(0)->GetChild(0)->mLink.GetID(), Id("start"));

    // Node order, kinds and the shared part of every node.
    const struct { const char* id; int classID; } kKinds[] = {
        {"start", 11}, {"choices", 1}, {"text", 12}, {"exchange", 4}, {"cond", 2},   {"chore", 3},  {"idle", 6},
        {"logic", 8},  {"script", 9},  {"wait", 13}, {"seq", 10},     {"jump", 7},   {"notes", 14}, {"cancel", 15},
        {"exit", 5},
    };
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(kKinds[i].id);
        DlgNode* n = dlg.GetNode(i);
        DlgNode* s = source.GetNode(i);
        EXPECT_EQ(n->GetID(), Id(kKinds[i].id));
        EXPECT_EQ(n->GetClassID(), kKinds[i].classID);
        EXPECT_EQ(n->mName, s->mName);
        EXPECT_EQ(n->mPrev.GetID(), s->mPrev.GetID());
        EXPECT_EQ(n->mNext.GetID(), s->mNext.GetID());
        EXPECT_EQ(n->mFlags.mFlags & DlgNode::eBeginsChain, s->mFlags.mFlags & DlgNode::eBeginsChain);
        EXPECT_EQ(n->mTaskID, i + 1);
        EXPECT_EQ(n->mVisCond.mbDiesOff, ((i + 1) & 1) != 0);
        EXPECT_EQ(n->mVisCond.mScriptVisCond, s->mVisCond.mScriptVisCond);
        EXPECT_EQ(n->mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags, 0x800u);
        EXPECT_EQ(n->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals, 11 + i);
        ASSERT_TRUE(n->mVisCond.HasVisRule(true));
        EXPECT_EQ(static_cast<FakeRule*>(n->mVisCond.GetVisRule())->mConditions, "rule" + std::to_string(i + 1));
        ASSERT_TRUE(n->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
        int salt = 0;
        EXPECT_TRUE(n->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
                        ->GetKeyValue(Symbol("Salt"), salt, PropertySet::eSearchLocal));
        EXPECT_EQ(salt, i + 1);
        EXPECT_FALSE(n->mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps));
    }

    auto* choices = Node<DlgNodeChoices>(dlg, "choices");
    ASSERT_EQ(choices->mChoices.GetNumChildren(), 2);
    ASSERT_NE(choices->GetPreChoice(), nullptr);
    ASSERT_NE(choices->GetPostChoice(), nullptr);
    auto* c1 = choices->mChoices.GetChild<DlgChoice>(0);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->mName, Symbol("yes"));
    EXPECT_EQ(c1->mLink.GetID(), Id("exchange"));
    EXPECT_TRUE(c1->mVisCond.mbDiesOff);
    ASSERT_TRUE(c1->mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps));
    ASSERT_EQ(c1->GetConditions().size(), 3u);
    EXPECT_NE(dynamic_cast<DlgConditionInput*>(c1->GetConditions()[0]), nullptr);
    auto* time = dynamic_cast<DlgConditionTime*>(c1->GetConditions()[1]);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetID(), Id("cond-time"));
    EXPECT_EQ(time->mDurationClass, DlgConditionTime::eIndefinitely);
    EXPECT_EQ(time->mSeconds, 2.5f);
    auto* rule = dynamic_cast<DlgConditionRule*>(c1->GetConditions()[2]);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(static_cast<const FakeRule*>(rule->mRule.Get())->mActions, 4);

    EXPECT_EQ(Node<DlgNodeText>(dlg, "text")->mLangResProxy.mID, 77u);
    auto* exchange = Node<DlgNodeExchange>(dlg, "exchange");
    ASSERT_EQ(exchange->mEntries.size(), 3);
    EXPECT_EQ(exchange->mEntries[1].mID, 2);
    EXPECT_EQ(exchange->mEntries[1].mType, DlgNodeExchange::eNote);
    ASSERT_TRUE(exchange->HasLineCollection());
    EXPECT_EQ(exchange->GetLineCollection()->miNextUniqueID, 8);
    ASSERT_NE(exchange->GetLine(7), nullptr);
    EXPECT_EQ(exchange->GetLine(7)->mLangResProxy.mID, 701u);
    ASSERT_TRUE(exchange->HasNoteCollection());
    EXPECT_EQ(NoteText(*exchange->GetNoteCollection(), 2), "note two");

    auto* conditional = Node<DlgNodeConditional>(dlg, "cond");
    ASSERT_EQ(conditional->mCases.GetNumChildren(), 1);
    EXPECT_EQ(conditional->mCases.GetChild(0)->mVisCond.mScriptVisCond, "x > 1");
    auto* chore = Node<DlgNodeChore>(dlg, "chore");
    EXPECT_EQ(chore->mPriority, 250);
    EXPECT_TRUE(chore->mLooping);
    auto* idle = Node<DlgNodeIdle>(dlg, "idle");
    EXPECT_EQ(idle->mOverrideOptionTime, DlgNodeIdle::eOverride);
    EXPECT_EQ(idle->mOverrideOptionStyle, DlgNodeIdle::eOverride);
    EXPECT_EQ(idle->mTransitionTimeOverride, 1.5f);
    EXPECT_EQ(idle->mTransitionStyleOverride, 2);
    EXPECT_EQ(idle->mIdleSlot, 3);
    EXPECT_EQ(static_cast<const FakeRule*>(Node<DlgNodeLogic>(dlg, "logic")->mRule.Get())->mConditions, "a == b");
    auto* script = Node<DlgNodeScript>(dlg, "script");
    EXPECT_EQ(script->mScriptText, "print('hi')");
    EXPECT_TRUE(script->mbBlocking);
    EXPECT_TRUE(script->mbExecuteOnInstanceRetire);
    auto* wait = Node<DlgNodeWait>(dlg, "wait");
    ASSERT_EQ(wait->GetConditions().size(), 1u);
    EXPECT_EQ(wait->GetConditions()[0]->GetID(), Id("wait-time"));
    auto* sequence = Node<DlgNodeSequence>(dlg, "seq");
    EXPECT_EQ(sequence->mPlaybackMode, DlgNodeSequence::eShuffle);
    EXPECT_EQ(sequence->mLifetimeMode, DlgNodeSequence::eLooping);
    EXPECT_EQ(sequence->mElemUseCriteria.mTestType.mVal, DlgNodeCriteria::eForbidden);
    EXPECT_EQ(sequence->mElemUseCriteria.mClassFlags.mFlags, 0x5u);
    EXPECT_EQ(sequence->mElemUseCriteria.mClassIDs, (Set<int>{3, 12}));
    auto* e1 = sequence->mElements.GetChild<DlgNodeSequence::Element>(0);
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(e1->mRepeat, DlgNodeSequence::Element::eThree);
    EXPECT_EQ(e1->mPlayPosition, DlgNodeSequence::Element::eLast);
    auto* jump = Node<DlgNodeJump>(dlg, "jump");
    EXPECT_EQ(jump->mJumpToLink.GetID(), Id("start"));
    EXPECT_EQ(jump->mJumpToLink.mRequiredCCType, 3);
    EXPECT_EQ(jump->mJumpToName, Symbol("Start"));
    EXPECT_EQ(jump->mJumpTargetClass, DlgNodeJump::eToParent);
    EXPECT_EQ(jump->mJumpBehavior, DlgNodeJump::eJumpExecuteAndReturn);
    EXPECT_EQ(Node<DlgNodeNotes>(dlg, "notes")->mNoteText, "remember");
    EXPECT_EQ(Node<DlgNodeCancelChoices>(dlg, "cancel")->mCancelGroup, 9);

    // The maps are rebuilt: children find their owners.
    EXPECT_EQ(dlg.FindIDParentObj(Id("c1")), Id("choices"));
    EXPECT_EQ(dlg.FindIDParentObj(Id("e1")), Id("seq"));
    EXPECT_EQ(dlg.FindChild(Id("case1")), conditional->mCases.GetChild(0));
    EXPECT_EQ(dlg.FindNode(Symbol("Wait")), wait);
}

TEST_F(DlgFile, WritingWhatWasReadGivesTheSameBytes) {
    Dlg source;
    BuildEveryKind(source);
    const std::string first = Write(source);
    Dlg dlg;
    ASSERT_TRUE(Read(first, dlg));
    EXPECT_EQ(Write(dlg), first);
}

// The 8 bytes of a symbol as the stream holds them (little-endian CRC).
std::string SymbolBytes(const Symbol& s) {
    uint64_t crc = s.GetCRC();
    return std::string(reinterpret_cast<const char*>(&crc), 8);
}

std::string IntBytes(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST_F(DlgFile, BytesFollowTheLayout) {
    // An empty dialog: the members, then a zero folder count and a zero node count.
    Dlg empty;
    const std::string emptyBytes = Write(empty);
    ASSERT_GE(emptyBytes.size(), 8u);
    EXPECT_EQ(emptyBytes.substr(emptyBytes.size() - 8), IntBytes(0) + IntBytes(0));

    // One Start node: the node count, then the class symbol, then its body.
    Dlg one;
    AddNode<DlgNodeStart>(one, "s", "S");
    const std::string oneBytes = Write(one);
    const std::string marker = IntBytes(1) + SymbolBytes(Symbol("DlgNodeStart"));
    EXPECT_NE(oneBytes.find(marker), std::string::npos);

    // Chore nodes put their own members before the node part, Exchange its
    // chore handle before it: the priority's bytes precede the node's id.
    Dlg chore;
    AddNode<DlgNodeChore>(chore, "chore-id", "C")->mPriority = 0x5A5A1234;
    const std::string choreBytes = Write(chore);
    const size_t priority = choreBytes.find(IntBytes(0x5A5A1234));
    const size_t id = choreBytes.find(SymbolBytes(Symbol("chore-id")));
    ASSERT_NE(priority, std::string::npos);
    ASSERT_NE(id, std::string::npos);
    EXPECT_LT(priority, id);

    // The layout records name the members' types as the engine's own classes.
    Dlg every;
    BuildEveryKind(every);
    const std::string everyBytes = Write(every);
    for (const char* type : {"LanguageDB", "LanguageResProxy", "Rule", "NoteCollection", "DlgLineCollection"})
        EXPECT_NE(everyBytes.find(SymbolBytes(Symbol(type))), std::string::npos) << type;
    for (const char* type : {"DlgExternal<Rule>", "DlgExternal<LanguageDB>", "DlgRuleHolder", "DlgLangResProxy"})
        EXPECT_EQ(everyBytes.find(SymbolBytes(Symbol(type))), std::string::npos) << type;

    // The project id is 32 bits in the file.
    Dlg project;
    project.mProjectID = 0x13572468u;
    const std::string projectBytes = Write(project);
    const size_t at = projectBytes.find(IntBytes(0x13572468));
    ASSERT_NE(at, std::string::npos);
}

TEST_F(DlgFile, EmptyOptionalPartsAreLeftOutButKeptInMemory) {
    Dlg dlg;
    auto* node = AddNode<DlgNodeExit>(dlg, "x", "X");
    node->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);   // exists, empty
    node->mVisCond.GetVisRule();                                  // exists, empty
    auto* exchange = AddNode<DlgNodeExchange>(dlg, "e", "E");
    exchange->GetLineCollection();
    exchange->GetNoteCollection();
    const std::string bytes = Write(dlg);
    EXPECT_TRUE(node->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_TRUE(node->mVisCond.HasVisRule(false));
    // Exchange drops its empty collections for good.
    EXPECT_FALSE(exchange->HasLineCollection());
    EXPECT_FALSE(exchange->HasNoteCollection());
    EXPECT_EQ(exchange->mFlags.mFlags & 0x3u, 0u);

    Dlg back;
    ASSERT_TRUE(Read(bytes, back));
    DlgNode* n = back.FindNode(Id("x"));
    EXPECT_FALSE(n->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_FALSE(n->mVisCond.HasVisRule(false));
    EXPECT_FALSE(static_cast<DlgNodeExchange*>(back.FindNode(Id("e")))->HasLineCollection());
}

// Replaces the last occurrence of what (in the body, past the header) with with.
std::string Patch(std::string bytes, const std::string& what, const std::string& with) {
    const size_t at = bytes.rfind(what);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) bytes.replace(at, what.size(), with);
    return bytes;
}

TEST_F(DlgFile, MalformedFilesAreRefusedWithAMessage) {
    Dlg source;
    BuildEveryKind(source);
    const std::string good = Write(source);
    const std::string nodeClass = SymbolBytes(Symbol("DlgNodeText"));
    const std::string childClass = SymbolBytes(Symbol("DlgChoice"));
    const std::string condClass = SymbolBytes(Symbol("DlgConditionTime"));
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } kCases[] = {
        {"node class names a folder", Patch(good, nodeClass, SymbolBytes(Symbol("DlgFolder"))),
         "an object that is not a DlgNode"},
        {"node class names a plain type", Patch(good, nodeClass, SymbolBytes(Symbol("int"))),
         "an object that is not a DlgNode"},
        {"node class names the abstract base", Patch(good, nodeClass, SymbolBytes(Symbol("DlgNode"))),
         "cannot be made"},
        {"node class unknown", Patch(good, nodeClass, SymbolBytes(Symbol("NoSuchClass"))),
         "an object of an unknown class"},
        {"child class names a node", Patch(good, childClass, SymbolBytes(Symbol("DlgNodeExit"))),
         "an object that is not a DlgChild"},
        {"condition class names a child", Patch(good, condClass, SymbolBytes(Symbol("DlgChoice"))),
         "an object that is not a DlgCondition"},
        {"node count beyond the data", Patch(good, IntBytes(15) + SymbolBytes(Symbol("DlgNodeStart")),
                                             IntBytes(0x7FFFFFF0) + SymbolBytes(Symbol("DlgNodeStart"))),
         "do not fit"},
        {"negative node count", Patch(good, IntBytes(15) + SymbolBytes(Symbol("DlgNodeStart")),
                                      IntBytes(-3) + SymbolBytes(Symbol("DlgNodeStart"))),
         "do not fit"},
        {"cut in the nodes", good.substr(0, good.size() - 40), ""},
        {"cut in the header", good.substr(0, 30), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        mConsole.Clear();
        Dlg dlg;
        EXPECT_FALSE(Read(c.bytes, dlg));
        EXPECT_FALSE(mConsole.lines.empty());
        if (*c.message) {
            EXPECT_TRUE(mConsole.Contains(c.message)) << (mConsole.lines.empty() ? "" : mConsole.lines[0]);
        }
    }
}

TEST_F(DlgFile, CollectingTypedObjectsReachesNodesAndLines) {
    Dlg dlg;
    BuildEveryKind(dlg);
    Meta::CollectTypedInfo info;
    info.mpTypeToCollect = MetaClassDescription_Typed<LanguageResProxy>::GetMetaClassDescription();
    PerformMetaOperation(&dlg, dlg.GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                         Meta::MetaOperation_CollectTyped, &info);
    // The Text node's proxy and the Exchange's two lines.
    EXPECT_EQ(info.mCollected.size(), 3u);
    // Children and conditions are reached through their sets.
    Meta::CollectTypedInfo conditions;
    conditions.mpTypeToCollect = MetaClassDescription_Typed<DlgRuleHolder>::GetMetaClassDescription();
    PerformMetaOperation(&dlg, dlg.GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                         Meta::MetaOperation_CollectTyped, &conditions);
    EXPECT_EQ(conditions.mCollected.size(), 2u);   // the Logic node's and the choice condition's
    EXPECT_EQ(PerformMetaOperation(&dlg, dlg.GetMetaClassDescription(), nullptr, eMetaOpObjectState,
                                   Meta::MetaOperation_ObjectState, nullptr),
              eMetaOp_Succeed);
}

TEST_F(DlgFile, ReadingReplacesWhatTheDialogHeld) {
    Dlg a;
    AddNode<DlgNodeStart>(a, "only", "Only");
    const std::string bytes = Write(a);
    Dlg b;
    BuildEveryKind(b);
    ASSERT_TRUE(Read(bytes, b));
    EXPECT_EQ(b.GetNumNodes(), 1);
    EXPECT_EQ(b.GetNumFolders(), 0);
    EXPECT_EQ(b.FindNode(Id("choices")), nullptr);
    EXPECT_EQ(b.FindChild(Id("c1")), nullptr);
}

}  // namespace
