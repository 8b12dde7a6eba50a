// Chains: the context validity rules, the lookups and the walks over
// chains, including broken and cyclic ones.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DialogGraph/DlgNodeChainContext.h"
#include "DlgTestSupport.h"

using namespace dlgtest;

namespace {

// Records the walk: every callback of the list sees every node, in the
// order the callbacks were added.
struct WalkLog {
    std::vector<DlgObjID> ids;
    std::vector<char> calls;
    void First(const DlgObjID& id) {
        ids.push_back(id);
        calls.push_back('1');
    }
    void Second(const DlgObjID&) { calls.push_back('2'); }
};
void PtrModifyRefCount(WalkLog*, int) {}

struct Kind {
    char k;     // S start, T text, C chore, J jump, N notes, X exit
    int cc = 0; // chain context to set (0: leave the kind's own)
};

DlgNode* MakeKind(Dlg& dlg, char k, const std::string& id) {
    switch (k) {
    case 'S': return AddNode<DlgNodeStart>(dlg, id.c_str(), id.c_str());
    case 'T': return AddNode<DlgNodeText>(dlg, id.c_str(), id.c_str());
    case 'C': return AddNode<DlgNodeChore>(dlg, id.c_str(), id.c_str());
    case 'J': return AddNode<DlgNodeJump>(dlg, id.c_str(), id.c_str());
    case 'N': return AddNode<DlgNodeNotes>(dlg, id.c_str(), id.c_str());
    default: return AddNode<DlgNodeExit>(dlg, id.c_str(), id.c_str());
    }
}

// A folder chain of the given kinds, ids n0, n1, ...
void BuildChain(Dlg& dlg, const std::vector<Kind>& kinds) {
    DlgFolder* folder = AddFolder(dlg, "folder", "f");
    DlgChild* head = AddChild<DlgFolderChild>(*folder, "head", "h", DlgObjID::msNULL);
    DlgNode* prev = nullptr;
    for (size_t i = 0; i < kinds.size(); ++i) {
        DlgNode* n = MakeKind(dlg, kinds[i].k, "n" + std::to_string(i));
        n->Initialize();   // settles the context from the kind, as the factories do
        if (kinds[i].cc) n->mChainContextTypeID = kinds[i].cc;
        if (prev) Chain(prev, n);
        else Hang(head, n);
        prev = n;
    }
    dlg.UpdateChildLookupMap();
}

class DlgChain : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandIns();
        DlgNodeChainContext::Initialize();
    }
    ConsoleCapture mConsole;
};

TEST_F(DlgChain, TypedContextsJudgeWholeChains) {
    const struct {
        const char* what;
        std::vector<Kind> kinds;
        bool action, data;
    } kCases[] = {
        {"text anywhere is data", {{'T'}, {'T'}, {'T'}}, false, true},
        {"a chore is action only", {{'C'}, {'X'}}, true, false},
        {"text after a chore", {{'C'}, {'T'}}, false, false},
        {"jump in a data chain", {{'T'}, {'J', 3}}, false, true},
        {"jump in an action chain", {{'C'}, {'J', 2}}, true, false},
        {"jump with context 1 has no category", {{'T'}, {'J', 1}}, false, false},
        {"first node refused", {{'N', 1}, {'T'}, {'T'}}, false, false},
        {"notes taking the data context", {{'N', 3}, {'T'}}, false, true},
        {"start with the action context", {{'S', 2}, {'C'}}, true, false},
    };
    auto& action = DlgNodeChainContextAction::msChainContext;
    auto& data = DlgNodeChainContextData::msChainContext;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Dlg dlg;
        BuildChain(dlg, c.kinds);
        const DlgObjID last = Id(("n" + std::to_string(c.kinds.size() - 1)).c_str());
        EXPECT_EQ(action.IsValidNodeChain(&dlg, last), c.action);
        EXPECT_EQ(data.IsValidNodeChain(&dlg, last), c.data);
    }
}

TEST_F(DlgChain, StartNodesAndCriteria) {
    Dlg dlg;
    BuildChain(dlg, {{'N', 1}, {'T'}, {'C'}, {'J', 3}});
    auto& action = DlgNodeChainContextAction::msChainContext;
    auto& data = DlgNodeChainContextData::msChainContext;
    // Context 1 is a valid start whatever the flags; otherwise the category decides.
    EXPECT_TRUE(action.IsValidStartNode(&dlg, Id("n0")));
    EXPECT_TRUE(data.IsValidStartNode(&dlg, Id("n1")));
    EXPECT_FALSE(action.IsValidStartNode(&dlg, Id("n1")));
    EXPECT_TRUE(action.IsValidNodeAfter(&dlg, Id("n1"), Id("n2")));
    EXPECT_TRUE(data.IsValidNodeBefore(&dlg, DlgObjID::msNULL, Id("n3")));
    EXPECT_FALSE(action.IsValidNodeBefore(&dlg, Id("n0"), Id("n3")));
    EXPECT_FALSE(action.IsValidStartNode(nullptr, Id("n2")));
    EXPECT_FALSE(action.IsValidStartNode(&dlg, Id("nothing")));

    DlgNodeCriteria c;
    c.AddClassID(4);
    action.GetCriteriaStartNode(c, nullptr, DlgObjID::msNULL);
    EXPECT_EQ(c.mClassFlags.mFlags, 0xBu);
    EXPECT_TRUE(c.mClassIDs.empty());
    EXPECT_EQ(c.mDefaultResult.mVal, 2);
    data.GetCriteriaAfter(&dlg, Id("n1"), c);
    EXPECT_EQ(c.mClassFlags.mFlags, 0xEu);
    EXPECT_TRUE(c.Test(12, 0x54));
    EXPECT_FALSE(c.Test(3, 0x1));
}

TEST_F(DlgChain, UnspecifiedContextHandsOverToTheChainsOwn) {
    auto& unspecified = DlgNodeChainContextUnspecified::msChainContext;
    EXPECT_EQ(DlgNodeChainContext::ContextByID(1), &unspecified);
    EXPECT_EQ(DlgNodeChainContext::ContextByID(3), &DlgNodeChainContextData::msChainContext);
    EXPECT_EQ(DlgNodeChainContext::ContextByID(9), nullptr);
    EXPECT_EQ(unspecified.GetCC(1), nullptr);

    // No action or data node: every question answers true, criteria 0xF.
    Dlg plain;
    BuildChain(plain, {{'S'}, {'J'}, {'N'}});
    EXPECT_TRUE(unspecified.IsValidNodeChain(&plain, Id("n1")));
    EXPECT_TRUE(unspecified.IsValidNodeAfter(&plain, Id("n1"), Id("n2")));
    EXPECT_TRUE(unspecified.IsValidNodeBefore(&plain, Id("n1"), Id("n0")));
    DlgNodeCriteria c;
    unspecified.GetCriteriaStartNode(c, &plain, Id("n1"));
    EXPECT_EQ(c.mClassFlags.mFlags, 0xFu);

    // A data chain: the data context answers.
    Dlg texts;
    BuildChain(texts, {{'T'}, {'C'}, {'T'}});
    EXPECT_EQ(texts.FindNodeChainCCType(Id("n0")), 3);   // the last action or data node met
    EXPECT_FALSE(unspecified.IsValidNodeChain(&texts, Id("n1")));
    unspecified.GetCriteriaStartNode(c, &texts, Id("n1"));
    EXPECT_EQ(c.mClassFlags.mFlags, 0xEu);
    EXPECT_TRUE(unspecified.IsValidStartNode(&texts, Id("n2")));
    EXPECT_FALSE(unspecified.IsValidStartNode(nullptr, Id("n2")));
}

TEST_F(DlgChain, BrokenAndCyclicChainsEndWithAMessage) {
    Dlg dlg;
    BuildChain(dlg, {{'T'}, {'T'}, {'T'}});
    // n1's previous names nothing: the chain is broken in the middle.
    dlg.FindNode(Id("n1"))->mPrev = DlgNodeLink(Id("gone"), 3);
    DlgNode* first = nullptr;
    EXPECT_FALSE(DlgNodeChainContext::GetFirstInChain(&dlg, Id("n2"), first));
    EXPECT_TRUE(mConsole.Contains("Error in DlgNodeChainContext::GetFirstInChain - bad chain"));
    EXPECT_FALSE(DlgNodeChainContextData::msChainContext.IsValidNodeChain(&dlg, Id("n2")));
    EXPECT_FALSE(DlgNodeChainContextAction::msChainContext.IsValidNodeChain(&dlg, Id("n2")));
    mConsole.Clear();
    EXPECT_EQ(dlg.FindChainFirstNode(Id("n2")), nullptr);
    EXPECT_TRUE(mConsole.Contains(
        "Error, node chain ended abruptly when traversing backwards in Dlg::FindChainFirstNode"));

    // Back links in a circle, no chain head: the walks end.
    Dlg loop;
    BuildChain(loop, {{'T'}, {'T'}});
    DlgNode* n0 = loop.FindNode(Id("n0"));
    n0->mFlags.Clear(DlgNode::eBeginsChain);
    n0->mPrev = DlgNodeLink(Id("n1"), 3);
    mConsole.Clear();
    // The first-node walk reports only a chain that ended: not a circle, not
    // an id that names nothing.
    EXPECT_EQ(loop.FindChainFirstNode(Id("n1")), nullptr);
    EXPECT_EQ(loop.FindChainFirstNode(Id("nothing")), nullptr);
    EXPECT_TRUE(mConsole.lines.empty());
    EXPECT_FALSE(DlgNodeChainContext::GetFirstInChain(&loop, Id("n1"), first));
    EXPECT_EQ(mConsole.lines.size(), 1u);
}

TEST_F(DlgChain, WalksVisitEachNodeOnceInLinkOrder) {
    // Choices {pre -> P, c1 -> A, c2 -> B}, A and B both lead to D, D loops back to the Choices node.
    Dlg dlg;
    auto* ch = AddNode<DlgNodeChoices>(dlg, "ch", "ch");
    auto* p = AddNode<DlgNodeText>(dlg, "P", "P");
    auto* a = AddNode<DlgNodeText>(dlg, "A", "A");
    auto* b = AddNode<DlgNodeChore>(dlg, "B", "B");
    auto* d = AddNode<DlgNodeExit>(dlg, "D", "D");
    auto* after = AddNode<DlgNodeNotes>(dlg, "after", "after");
    Chain(ch, after);
    AddChild<DlgChoicesChildPre>(ch->mPreChoice, "pre", "pre", p->GetID());
    AddChild<DlgChoice>(ch->mChoices, "c1", "c1", a->GetID());
    AddChild<DlgChoice>(ch->mChoices, "c2", "c2", b->GetID());
    AddChild<DlgChoice>(ch->mChoices, "c3", "empty", DlgObjID::msNULL);
    a->mNext = DlgNodeLink(d->GetID(), 3);
    b->mNext = DlgNodeLink(d->GetID(), 2);
    d->mNext = DlgNodeLink(ch->GetID(), 2);

    std::vector<DlgObjID> links;
    EXPECT_EQ(ch->GetLinks(links), 4);   // pre, choices in order (empty one skipped), then next
    EXPECT_EQ(links, (std::vector<DlgObjID>{Id("P"), Id("A"), Id("B"), Id("after")}));

    WalkLog log;
    Callbacks<DlgObjID> callbacks;
    callbacks.AddCallback(&log, &WalkLog::First);
    callbacks.AddCallback(&log, &WalkLog::Second);
    dlg.IterateNodeChain(ch->GetID(), callbacks);
    EXPECT_EQ(log.ids, (std::vector<DlgObjID>{Id("ch"), Id("P"), Id("A"), Id("D"), Id("B"), Id("after")}));
    EXPECT_EQ(std::string(log.calls.begin(), log.calls.end()), "121212121212");
    log.ids.clear();
    dlg.IterateNodeChain(Id("unknown"), callbacks);
    EXPECT_TRUE(log.ids.empty());
    EXPECT_EQ(dlg.FindNodeChainCCType(ch->GetID()), 2);   // the chore B is the last action or data node
    EXPECT_EQ(dlg.FindNodeChainCCType(Id("unknown")), 1);
}

TEST_F(DlgChain, Lookups) {
    Dlg dlg;
    DlgFolder* folder = AddFolder(dlg, "folder", "f");
    AddChild<DlgFolderChild>(*folder, "head", "h", Id("one"));
    auto* one = AddNode<DlgNodeText>(dlg, "one", "Same");
    auto* two = AddNode<DlgNodeText>(dlg, "two", "Same");
    auto* twin = AddNode<DlgNodeExit>(dlg, "two", "Twin");   // the same id as "two"
    auto* cond = AddNode<DlgNodeConditional>(dlg, "cond", "C");
    AddChild<DlgConditionalCase>(cond->mCases, "case", "theCase", Id("one"));
    dlg.UpdateChildLookupMap();

    EXPECT_EQ(dlg.FindNode(Symbol("Same")), one);
    EXPECT_EQ(mConsole.lines, std::vector<std::string>{"Warning, found > 1 dialog node with name \"\""});
    EXPECT_EQ(dlg.FindNode(Id("two")), twin);   // the one added last
    EXPECT_EQ(dlg.FindNode(Symbol("Twin")), twin);
    (void)two;

    DlgNode* node;
    DlgFolder* owner;
    EXPECT_TRUE(dlg.FindChildOwner(Id("head"), node, owner));
    EXPECT_EQ(owner, folder);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(dlg.FindIDParentObj(Id("head")), DlgObjID::msNULL);
    EXPECT_EQ(dlg.FindIDParentObj(Id("case")), Id("cond"));
    EXPECT_EQ(dlg.FindChild(Id("head")), folder->GetChild(0));
    EXPECT_EQ(dlg.FindChild(Symbol("theCase")), cond->mCases.GetChild(0));
    EXPECT_EQ(dlg.FindChild(Symbol("h")), nullptr);   // folder children are not searched by name
    EXPECT_EQ(dlg.FindIDPreviousObj(Id("case")), DlgObjID::msNULL);
    int position = 7;
    EXPECT_EQ(dlg.FindFolder(Id("nothing"), &position), nullptr);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(dlg.GetFolder(1), nullptr);
    EXPECT_EQ(cond->mCases.FindChild(Id("nothing"), &position), nullptr);
    EXPECT_EQ(position, -1);
    Symbol setName;
    EXPECT_EQ(cond->FindChildSetWithChild(Id("case"), setName, &position), &cond->mCases);
    EXPECT_EQ(setName, Symbol("cases"));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(one->GetPrevChainHeadID(), DlgObjID::msNULL);
}

TEST_F(DlgChain, FindChildrenGathersEveryChildOnceByAddress) {
    Dlg dlg;
    auto* ch = AddNode<DlgNodeChoices>(dlg, "ch", "ch");
    DlgChild* post = AddChild<DlgChoicesChildPost>(ch->mPostChoice, "post", "post", DlgObjID::msNULL);
    DlgChild* c1 = AddChild<DlgChoice>(ch->mChoices, "c1", "c1", DlgObjID::msNULL);
    DlgChild* c2 = AddChild<DlgChoice>(ch->mChoices, "c2", "c2", DlgObjID::msNULL);
    Set<Ptr<DlgChild>> children;
    EXPECT_TRUE(ch->FindChildren(children));
    EXPECT_FALSE(ch->FindChildren(children));   // nothing new the second time
    std::vector<DlgChild*> want{post, c1, c2};
    std::sort(want.begin(), want.end(), std::less<DlgChild*>());
    std::vector<DlgChild*> got(children.begin(), children.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(children.count(Ptr<DlgChild>(c2)), 1u);
    Set<Ptr<DlgChild>> none;
    EXPECT_FALSE(AddNode<DlgNodeExit>(dlg, "exit", "exit")->FindChildren(none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
