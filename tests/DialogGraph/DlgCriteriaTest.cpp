// Node criteria: the pass table over test type, default result and the two
// thresholds, and the enums' text forms.
#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DlgTestSupport.h"
#include "ObjectModel/MetaOperations.h"

namespace {

struct Row {
    int test, def, crit, flagsThreshold;
    unsigned classFlags;
    std::initializer_list<int> ids;
    int nodeID;
    unsigned nodeFlags;
    bool expected;
    const char* why;
};

// Text 12/0x54, Chore 3/0x1, Wait 13/0x1.
const Row kRows[] = {
    {1, 2, 1, 1, 0, {}, 12, 0x54, false, "default criteria: no test, not pass"},
    {1, 1, 1, 1, 0, {}, 12, 0x54, true, "no test, default pass"},
    {1, 1, 2, 1, 0, {}, 12, 0x54, true, "no test, all, default pass"},
    {1, 2, 2, 1, 0, {}, 12, 0x54, false, "no test, all, default not pass"},
    {1, 2, 1, 2, 0x5, {}, 12, 0x54, false, "all of 0x5 in 0x54: no"},
    {1, 2, 1, 1, 0x5, {}, 12, 0x54, true, "any of 0x5 in 0x54: yes"},
    {1, 2, 2, 1, 0x4, {3}, 12, 0x54, false, "all: flags pass, id fails"},
    {1, 2, 1, 1, 0x4, {3}, 12, 0x54, true, "any: flags pass"},
    {1, 1, 2, 1, 0x4, {12}, 12, 0x54, true, "all passed, default pass"},
    {1, 3, 1, 1, 0x4, {12}, 12, 0x54, false, "unknown default result"},
    {1, 1, 3, 1, 0x4, {3}, 12, 0x54, true, "unknown threshold, default pass"},
    {1, 2, 3, 1, 0x4, {12}, 12, 0x54, false, "unknown threshold, default not pass"},
    {2, 2, 1, 1, 0, {3, 5}, 3, 0x1, false, "forbidden ids {3,5}: Chore fails"},
    {2, 2, 1, 1, 0, {3, 5}, 13, 0x1, true, "forbidden ids {3,5}: Wait passes"},
    {2, 1, 1, 1, 0, {}, 13, 0x1, true, "forbidden, no test, default pass"},
    {2, 2, 1, 1, 0, {}, 13, 0x1, false, "forbidden, no test, default not pass"},
    {2, 1, 2, 1, 0x1, {13}, 13, 0x1, false, "forbidden all: both pass"},
    {2, 1, 2, 1, 0x1, {3}, 13, 0x1, true, "forbidden all: one of two passes"},
    {2, 2, 2, 1, 0x1, {3}, 13, 0x1, true, "forbidden all, not pass: one of two"},
    {2, 2, 2, 1, 0, {}, 13, 0x1, false, "forbidden all, not pass, no test"},
    {2, 1, 3, 1, 0x1, {13}, 13, 0x1, true, "forbidden, unknown threshold, pass"},
    {3, 1, 1, 1, 0, {}, 13, 0x1, false, "unknown test type"},
    {1, 2, 1, 3, 0x1, {}, 13, 0x1, false, "unknown flags threshold never passes"},
};

TEST(DlgCriteriaTest, PassTable) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.why);
        DlgNodeCriteria c;
        c.mTestType.mVal = r.test;
        c.mDefaultResult.mVal = r.def;
        c.mCriteriaThreshold.mVal = r.crit;
        c.mFlagsThreshold.mVal = r.flagsThreshold;
        c.mClassFlags = Flags(r.classFlags);
        for (int id : r.ids) c.AddClassID(id);
        EXPECT_EQ(c.Test(r.nodeID, r.nodeFlags), r.expected);
    }
    // A real node goes through its kind's id and flags; no node never passes.
    DlgNodeCriteria text;
    text.AddClassID(12);
    DlgNodeText node;
    EXPECT_TRUE(text.Test(&node));
    EXPECT_FALSE(text.Test(nullptr));
}

TEST(DlgCriteriaTest, ClearKeepsTheSettings) {
    DlgNodeCriteria c;
    c.mTestType.mVal = 2;
    c.mClassFlags = Flags(3);
    c.AddClassID(4);
    c.Clear();
    EXPECT_EQ(c.mTestType.mVal, 2);
    EXPECT_EQ(c.mClassFlags.mFlags, 0u);
    EXPECT_TRUE(c.mClassIDs.empty());
}

TEST(DlgCriteriaTest, EnumTextForms) {
    DialogGraph_RegisterTypes();
    ConsoleCapture console;
    DlgNodeCriteria::EnumThresholdT t;
    t.mVal = 2;
    EXPECT_EQ(PerformMeta_ToString(t), "eAll");
    EXPECT_TRUE(PerformMeta_FromString(t, "eAny"));
    EXPECT_EQ(t.mVal, 1);

    DlgNodeCriteria::EnumTestT bad;
    bad.mVal = 9;
    String out;
    EXPECT_FALSE(PerformMeta_ToString(&bad, MetaClassDescription_Typed<DlgNodeCriteria::EnumTestT>::GetMetaClassDescription(), out));
    EXPECT_TRUE(console.Contains("MetaOperation_Totring: EnumTestT - Value \"9\" not found!"));
    DlgNodeCriteria::EnumDefaultResultT d;
    EXPECT_FALSE(PerformMeta_FromString(d, "eMaybe"));
    EXPECT_TRUE(console.Contains("MetaOperation_FromString: EnumDefaultResultT - Enum value \"eMaybe\" not found!"));
    EXPECT_EQ(d.mVal, 2);
}

}  // namespace
