// Dialog object ids: the null id, case, unsigned order, hashing of ids that
// share their low half, and id generation leaving links alone.
#include <unordered_map>

#include <gtest/gtest.h>

#include "DlgTestSupport.h"
#include "ObjectModel/MetaOperations.h"

using namespace dlgtest;

TEST(DlgObjIDTest, NullIdIsTheEndTextNotZero) {
    EXPECT_EQ(DlgObjID(), DlgObjID::msNULL);
    EXPECT_EQ(DlgObjID().mID, Symbol("_*_**_TheEnd_**_*_"));
    EXPECT_NE(DlgObjID().mID, Symbol());
    EXPECT_TRUE(DlgObjID().IsNull());
    EXPECT_EQ(DlgObjID(String("Intro")), DlgObjID(String("iNTRO")));
    // Objects made through the registry start with the null id too.
    DialogGraph_RegisterTypes();
    auto* node = static_cast<DlgNodeStart*>(MetaClassDescription_Typed<DlgNodeStart>::GetMetaClassDescription()->New());
    EXPECT_TRUE(node->GetID().IsNull());
    EXPECT_TRUE(node->mNext.GetID().IsNull());
    delete node;
}

TEST(DlgObjIDTest, OrderIsUnsignedHighWordFirst) {
    const struct { uint64_t a, b; bool less; } kCases[] = {
        {0x0000000100000000ull, 0x00000000FFFFFFFFull, false},
        {0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, true},   // top bit set sorts last
        {0x8000000000000001ull, 0x8000000000000002ull, true},
        {0x0000000200000001ull, 0x0000000100000002ull, false},
        {5, 5, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " < " << c.b);
        EXPECT_EQ(DlgObjIDLess()(DlgObjID(Symbol(c.a)), DlgObjID(Symbol(c.b))), c.less);
    }
}

TEST(DlgObjIDTest, IdsSharingTheLowHalfStayApart) {
    const DlgObjID a(Symbol(0x1111111100000042ull)), b(Symbol(0x2222222200000042ull));
    EXPECT_EQ(DlgNodeIDHash()(a), DlgNodeIDHash()(b));
    EXPECT_FALSE(DlgNodeIDPredicate()(a, b));
    HashMap<DlgObjID, int, DlgNodeIDHash, DlgNodeIDPredicate> map;
    map[a] = 1;
    map[b] = 2;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map[a], 1);
}

TEST(DlgObjIDTest, GenerateIDRenamesOwnersButNotLinks) {
    DialogGraph_RegisterTypes();
    DlgNodeJump jump;
    jump.GetID() = Id("jump");
    jump.mNext = DlgNodeLink(Id("next"), 2);
    jump.mJumpToLink = DlgNodeLink(Id("target"), 1);
    const MetaClassDescription* desc = jump.GetMetaClassDescription();
    PerformMetaOperation(&jump, desc, nullptr, eMetaOpGenerateID, Meta::MetaOperation_GenerateID, nullptr);
    EXPECT_NE(jump.GetID(), Id("jump"));
    EXPECT_EQ(jump.mNext.GetID(), Id("next"));
    EXPECT_EQ(jump.mJumpToLink.GetID(), Id("target"));
}

TEST(DlgObjIDTest, GeneratedIdsDifferAndChildSetsRenameTheirChildren) {
    DialogGraph_RegisterTypes();
    DlgNodeChoices choices;
    choices.GetID() = Id("choices");
    AddChild<DlgChoice>(choices.mChoices, "a", "a", Id("chainA"));
    AddChild<DlgChoice>(choices.mChoices, "b", "b", Id("chainB"));
    PerformMetaOperation(&choices, choices.GetMetaClassDescription(), nullptr, eMetaOpGenerateID,
                         Meta::MetaOperation_GenerateID, nullptr);
    const DlgObjID node = choices.GetID(), a = choices.mChoices.GetChild(0)->GetID(),
                   b = choices.mChoices.GetChild(1)->GetID();
    EXPECT_NE(node, Id("choices"));
    EXPECT_NE(a, Id("a"));
    EXPECT_NE(a, b);
    EXPECT_NE(a, node);
    EXPECT_FALSE(a.IsNull());
    EXPECT_EQ(choices.mChoices.GetChild(0)->mLink.GetID(), Id("chainA"));
    EXPECT_EQ(choices.mChoices.GetChild(1)->mLink.GetID(), Id("chainB"));
}

TEST(DlgObjIDTest, IdSetsStreamInUnsignedOrder) {
    DialogGraph_RegisterTypes();
    Set<DlgObjID, DlgObjIDLess> ids{DlgObjID(Symbol(0x8000000000000000ull)), DlgObjID(Symbol(7ull)),
                                    DlgObjID(Symbol(0x100000000ull))};
    Set<DlgObjID, DlgObjIDLess> back;
    ASSERT_TRUE(Read(Write(ids), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.begin()->GetCRC(), 7u);
    EXPECT_EQ(back.rbegin()->GetCRC(), 0x8000000000000000ull);
}
