// Visibility records: the rule kept out of the stream when empty, and the
// downstream test's question to dialog execution.
#include <gtest/gtest.h>

#include "DlgTestSupport.h"

using namespace dlgtest;

namespace {

class DlgVisibility : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandIns();
        DlgDownstreamVisibilityConditions::Initialize();
    }
    void TearDown() override { GetDlgGraphServices().EvaluateDownstream = {}; }
};

TEST_F(DlgVisibility, RuleBitAndEmptyRules) {
    DlgVisibilityConditions vis;
    EXPECT_FALSE(vis.HasVisRule(false));
    ASSERT_NE(vis.GetVisRule(), nullptr);
    EXPECT_TRUE(vis.HasVisRule(false));
    EXPECT_FALSE(vis.HasVisRule(true));   // the rule is empty
    static_cast<FakeRule*>(vis.GetVisRule())->mActions = 1;
    EXPECT_TRUE(vis.HasVisRule(true));
    vis.mScriptVisCond = "IsDone()";

    DlgVisibilityConditions back;
    ASSERT_TRUE(Read(Write(vis), back));
    EXPECT_TRUE(back.HasVisRule(true));
    EXPECT_EQ(static_cast<FakeRule*>(back.GetVisRule())->mActions, 1);
    // The rule was read into the one GetVisRule set up.
    EXPECT_TRUE(static_cast<FakeRule*>(back.GetVisRule())->mPrepared);
    EXPECT_EQ(back.mScriptVisCond, "IsDone()");
    vis.ClearVisRule();
    EXPECT_FALSE(vis.HasVisRule(false));
    ASSERT_TRUE(Read(Write(vis), back));
    EXPECT_FALSE(back.HasVisRule(false));
}

TEST_F(DlgVisibility, DownstreamAsksForTheWantedKindsFromTheRightStart) {
    DlgNodeCriteria asked;
    DlgObjID from;
    int calls = 0;
    GetDlgGraphServices().EvaluateDownstream = [&](DlgContext*, int& budget, const DlgNodeCriteria& c,
                                                   const DlgObjID& start) {
        ++calls;
        asked = c;
        from = start;
        budget -= 3;
        return true;
    };
    auto* context = reinterpret_cast<DlgContext*>(&calls);   // opaque to the graph
    DlgNodeText node;
    node.mNext = DlgNodeLink(Id("next"), 3);
    DlgChoice child;
    child.mLink = DlgNodeLink(Id("chain"), 1);
    DlgDownstreamVisibilityConditions down;
    int budget = 10;
    EXPECT_TRUE(down.TestConditions(nullptr, budget, nullptr, nullptr));   // no condition: true
    EXPECT_EQ(calls, 0);

    down.mNodeTypeFlags = Flags(0x800 | 0x4);   // Text (12) and Chore (3)
    EXPECT_FALSE(down.TestConditions(nullptr, budget, &node, nullptr));
    EXPECT_FALSE(down.TestConditions(context, budget, nullptr, nullptr));
    EXPECT_TRUE(down.TestConditions(context, budget, &node, nullptr));
    EXPECT_EQ(from, Id("next"));
    EXPECT_EQ(asked.mClassIDs, (Set<int>{3, 12}));
    EXPECT_EQ(asked.mDefaultResult.mVal, DlgNodeCriteria::eDefaultToNotPass);
    EXPECT_EQ(budget, 7);
    EXPECT_TRUE(down.TestConditions(context, budget, &node, &child));
    EXPECT_EQ(from, Id("chain"));
    EXPECT_EQ(calls, 2);
}

}  // namespace
