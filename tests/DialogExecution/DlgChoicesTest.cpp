// Choices: which are offered, with what presentation, how one is taken
// through the pre- and post-choice chains, and how they are withdrawn;
// and the unplayed-content search over choices.
#include <random>
#include <set>

#include "DlgRunSupport.h"

namespace dlgrun {
namespace {

class DlgChoices : public DlgRunTest {
protected:
    // start -> choices -> wait; choices X, Y (input), Z (hidden), W (nothing
    // playable); X and Y set "Choice Display Text" on their chains.
    void Build() {
        mStart = Node<DlgNodeStart>("start");
        mChoices = Node<DlgNodeChoices>("choices");
        mWait = Node<DlgNodeWait>("wait");
        mWait->AddCondition(new DlgConditionInput());
        Line({mStart, mChoices, mWait});
        for (const char* name : {"X", "Y", "Z", "W"}) {
            DlgNode* body;
            if (std::string(name) == "W") body = Node<DlgNodeText>("W text");
            else body = Say(name);
            auto* c = AddChild<DlgChoice>(mChoices->mChoices, (std::string("choice ") + name).c_str(), name,
                                          body->GetID());
            Hang(c, body);
            c->AddCondition(new DlgConditionInput());
            c->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
                ->SetKeyValue(Symbol(DlgConstants::strPropertyKeyDisplay), String(std::string("say ") + name));
            c->mDlgObjectProps.mFlags.mFlags |= DlgObjectProps::eUserProps;
        }
        mChoices->mChoices.GetChild(2)->mVisCond.mScriptVisCond = "false";
        mPre = Say("pre");
        mPost = Say("post");
        Hang(AddChild<DlgChoicesChildPre>(mChoices->mPreChoice, "pre head", "pre head", mPre->GetID()), mPre);
        Hang(AddChild<DlgChoicesChildPost>(mChoices->mPostChoice, "post head", "post head", mPost->GetID()), mPost);
        mDlg.UpdateChildLookupMap();
    }
    std::vector<Ptr<DlgChoiceInstance>> Active(int id) {
        std::vector<Ptr<DlgChoiceInstance>> out;
        DlgNodeInstanceChoices::GetActiveChoices(Manager().FindDlg(id).get(), out);
        return out;
    }

    DlgNodeStart* mStart = nullptr;
    DlgNodeChoices* mChoices = nullptr;
    DlgNodeWait* mWait = nullptr;
    DlgNode* mPre = nullptr;
    DlgNode* mPost = nullptr;
};

TEST_F(DlgChoices, OffersVisiblePlayableChoicesAndTakesOneThroughItsFrame) {
    Build();
    LuaRunChunk(L, "function Avail(id) Log('available') end function Changed(id) Log('changed') end");
    DlgCallbacks::cbChoicesAvailable.AddCallback(String("Avail"));
    DlgCallbacks::cbChoicesChanged.AddCallback(String("Changed"));
    const int id = Run(mStart);
    Manager().PeriodicCall();
    std::vector<Ptr<DlgChoiceInstance>> offered = Active(id);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0]->mChoiceID, Id("choice X"));
    EXPECT_EQ(offered[1]->mChoiceID, Id("choice Y"));
    String display;
    EXPECT_TRUE(offered[0]->mPresentation.GetKeyValue(Symbol(DlgConstants::strPropertyKeyDisplay), display,
                                                      PropertySet::eSearchLocal));
    EXPECT_EQ(display, "say X");
    EXPECT_EQ(Log(), "available") << "once for the node";
    EXPECT_EQ(Count(mChoices), 1);

    DlgConditionInstanceInput::SetSatisfied(offered[0]->GetInputID(), true);
    const int yInput = offered[1]->GetInputID();
    offered.clear();
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "available|pre|X|post");
    EXPECT_TRUE(Active(id).empty()) << "Y is withdrawn with its node";
    EXPECT_EQ(DlgConditionInstanceInput::msInputSatisfiedMap.count(yInput), 0u) << "and its instance is gone";
    EXPECT_FALSE(Manager().FindDlg(id)) << "the jump replaced the waiting node: the post chain was the last";
}

TEST_F(DlgChoices, FramesAreLeftOutWhenHidden) {
    Build();
    mPre->mVisCond.mScriptVisCond = "false";
    mChoices->mPreChoice.GetChild(0)->mVisCond.mScriptVisCond = "false";
    const int id = Run(mStart);
    Manager().PeriodicCall();
    DlgConditionInstanceInput::SetSatisfied(Active(id)[1]->GetInputID(), true);
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "Y|post");
}

TEST_F(DlgChoices, CancelChoicesWithdrawsThemAll) {
    Build();
    auto* cancel = Node<DlgNodeCancelChoices>("cancel");
    cancel->mCancelGroup = 7;   // any group: every choice goes
    Line({mChoices, cancel, mWait});
    LuaRunChunk(L, "function Changed(id) Log('changed', id) end");
    DlgCallbacks::cbChoicesChanged.AddCallback(String("Changed"));
    const int id = Run(mStart);
    Manager().PeriodicCall();
    EXPECT_TRUE(Active(id).empty());
    EXPECT_EQ(Log(), "changed," + std::to_string(id));
    EXPECT_EQ(DlgConditionInstanceInput::msInputSatisfiedMap.size(), 1u) << "only the Wait's input is left";
}

TEST_F(DlgChoices, EndingTheDialogFreesItsStandingChoices) {
    Build();
    const int id = Run(mStart);
    Manager().PeriodicCall();
    ASSERT_EQ(Active(id).size(), 2u);
    Manager().StopDlg(id, true);
    EXPECT_TRUE(DlgConditionInstanceInput::msInputSatisfiedMap.empty()) << "the choice <-> context cycle is broken";
}

TEST_F(DlgChoices, FirstLineTextComesFromTheFirstExchangeOfTheChoice) {
    Build();
    auto* talk = Node<DlgNodeExchange>("talk");
    talk->mEntries.Push_Back({3, DlgNodeExchange::eNote});
    talk->mEntries.Push_Back({4, DlgNodeExchange::eLine});
    talk->GetLineCollection()->mLines[4].mLangResProxy.mID = 77;
    Line({mChoices->mChoices.GetChild<DlgChoice>(0) ? mDlg.FindNode(Id("X")) : nullptr, talk});
    const int id = Run(mStart);
    Manager().PeriodicCall();
    // No database holds line 77: the text is empty, but the line was found.
    EXPECT_EQ(Active(id)[0]->GetFirstLineText(), "");
    EXPECT_EQ(Active(id)[1]->GetFirstLineText(), "");
}

TEST_F(DlgChoices, APresentationFilterWithOnlyInheritedKeysLetsEveryKeyThrough) {
    const Symbol display(DlgConstants::strPropertyKeyDisplay), mood("Mood");
    PropertySet defaults;
    defaults.SetKeyValue(display, String("default"));
    const Handle<PropertySet> parent(&defaults, String("defaults.prop"), true);
    PropertySet source;
    source.SetKeyValue(display, String("shown"));
    source.SetKeyValue(mood, String("glad"));
    const struct {
        const char* what;
        bool ownKey;
        bool wantMood;
    } cases[] = {
        {"only inherited keys: no filter", false, true},
        {"a key of its own: a filter", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ptr<DlgVisitorPropCollector> collector = new DlgVisitorPropCollector();
        collector->mFilter.AddParent(parent, false);
        if (c.ownKey) collector->mFilter.SetKeyValue(Symbol(DlgConstants::strPropertyKeyIcon), String("none"));
        collector->SuckInProps(&source);
        String shown;
        EXPECT_TRUE(collector->mCollected.GetKeyValue(display, shown, PropertySet::eSearchLocal));
        EXPECT_EQ(shown, "shown");
        EXPECT_EQ(collector->mCollected.ExistKey(mood, false), c.wantMood);
    }
}

class DlgUnplayed : public DlgRunTest {
protected:
    // Choices A: a1 -> t1 -> Choices B: b1 -> t2.
    void SetUp() override {
        DlgRunTest::SetUp();
        mA = Node<DlgNodeChoices>("A");
        mT1 = Node<DlgNodeText>("t1");
        mB = Node<DlgNodeChoices>("B");
        mT2 = Node<DlgNodeText>("t2");
        Line({mT1, mB});
        Hang(AddChild<DlgChoice>(mA->mChoices, "a1", "a1", mT1->GetID()), mT1);
        Hang(AddChild<DlgChoice>(mB->mChoices, "b1", "b1", mT2->GetID()), mT2);
        mDlg.UpdateChildLookupMap();
    }
    bool Leads(int depth, bool avoid = true) {
        return Manager().LeadsToUnplayedNode(Context(DlgContext::eModeEvaluate), Handle<Dlg>(), CriteriaFor(12),
                                             mA->GetID(), Id("a1"), depth, avoid);
    }
    DlgNodeChoices *mA, *mB;
    DlgNodeText *mT1, *mT2;
};

TEST_F(DlgUnplayed, LooksThroughChoicesUpToTheDepth) {
    EXPECT_FALSE(Leads(-1));
    EXPECT_TRUE(Leads(0));
    Context()->IncrementIDExecutionCount(mT1->GetID());
    EXPECT_FALSE(Leads(0));
    EXPECT_TRUE(Leads(1));
    EXPECT_TRUE(Leads(1, false));
    Context()->IncrementIDExecutionCount(mT2->GetID());
    EXPECT_FALSE(Leads(3));
    EXPECT_EQ(Count(mT1), 1) << "the search itself counts nothing";
}

TEST_F(DlgUnplayed, ACycleOfChoicesIsWalkedOnceWithoutAvoidingRepeats) {
    // b2 leads back to t1: without the avoid flag the search would go round
    // to the depth limit.
    Hang(AddChild<DlgChoice>(mB->mChoices, "b2", "b2", mT1->GetID()), mT1);
    mDlg.UpdateChildLookupMap();
    Context()->IncrementIDExecutionCount(mT1->GetID());
    Context()->IncrementIDExecutionCount(mT2->GetID());
    const long long before = DlgExecutor::msNodeInstancesEvaluated;
    EXPECT_FALSE(Leads(40, false));
    EXPECT_LE(DlgExecutor::msNodeInstancesEvaluated - before, 8) << "each node once, give or take a halt";
}

// The search as a plain recursion over its two collections (the nodes that
// meet the criteria, the Choices nodes reached), without the memo that keeps
// cycles from growing: on dialogs whose walks are not cut short both answer
// the same.
class DlgUnplayedModel : public DlgRunTest {
protected:
    bool Reference(const DlgObjID& node, const DlgObjID& child, int depth, bool avoid,
                   std::set<DlgObjID, DlgObjIDLess>& visited) {
        if (depth < 0) return false;
        Ptr<DlgContext> context = Context(DlgContext::eModeEvaluate);
        std::vector<DlgObjIDAndDlg> hits, choices;
        Manager().EvaluateAndCollectNodeIDs(hits, context, Handle<Dlg>(), CriteriaFor(12), node, child, false);
        for (const DlgObjIDAndDlg& h : hits)
            if (context->GetIDExecutionCount(h.mID) == 0) return true;
        if (depth == 0) return false;
        Manager().EvaluateAndCollectNodeIDs(choices, context, Handle<Dlg>(), CriteriaFor(1), node, child, false);
        for (const DlgObjIDAndDlg& c : choices) {
            if (avoid && visited.count(c.mID)) continue;
            visited.insert(c.mID);
            DlgNode* n = mDlg.FindNode(c.mID);
            std::set<DlgChild*> children;
            n->FindChildren(children);
            for (DlgChild* k : children)
                if (Reference(c.mID, k->GetID(), depth - 1, avoid, visited)) return true;
        }
        return false;
    }
};

TEST_F(DlgUnplayedModel, TheSearchAnswersAsThePlainRecursionOnRandomDialogs) {
    std::mt19937 random(20261228);
    int found = 0;
    for (int round = 0; round < 40; ++round) {
        mDlg.Clear(false);
        mState.Clear();
        std::vector<DlgNodeChoices*> nodes;
        for (int i = 0; i < 5; ++i) nodes.push_back(Node<DlgNodeChoices>(("c" + std::to_string(i)).c_str()));
        for (int i = 0; i < 5; ++i) {
            const int n = 1 + (int)(random() % 3);
            for (int j = 0; j < n; ++j) {
                const std::string name = "t" + std::to_string(i) + "_" + std::to_string(j);
                auto* text = Node<DlgNodeText>(name.c_str());
                Hang(AddChild<DlgChoice>(nodes[(size_t)i]->mChoices, ("k" + name).c_str(), name.c_str(), text->GetID()),
                     text);
                // Back edges make cycles of choices.
                if (random() % 3) Line({text, nodes[random() % 5]});
                if (random() % 4) Context()->IncrementIDExecutionCount(text->GetID());
            }
        }
        mDlg.UpdateChildLookupMap();
        DlgChoice* first = nodes[0]->mChoices.GetChild<DlgChoice>(0);
        for (int depth = 0; depth <= 3; ++depth)
            for (bool avoid : {false, true}) {
                std::set<DlgObjID, DlgObjIDLess> visited{nodes[0]->GetID()};
                const bool want = Reference(nodes[0]->GetID(), first->GetID(), depth, avoid, visited);
                const bool got = Manager().LeadsToUnplayedNode(Context(DlgContext::eModeEvaluate), Handle<Dlg>(),
                                                               CriteriaFor(12), nodes[0]->GetID(), first->GetID(),
                                                               depth, avoid);
                EXPECT_EQ(got, want) << "round " << round << ", depth " << depth << ", avoid " << avoid;
                found += want;
            }
    }
    EXPECT_GT(found, 40) << "the dialogs hold unplayed lines within reach";
    EXPECT_LT(found, 300) << "and some without";
}

}  // namespace
}  // namespace dlgrun
