// Script enums: the run-time types, their shared operations, and their
// values reaching scripts as text.
#include "ScriptFixture.h"

#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptEnum.h"

using ScriptEnums = ScriptFixture;

TEST_F(ScriptEnums, RunTimeTypesAreBuiltOnceWithTheirNames) {
    MetaClassDescription* mood = ScriptEnum::CreateScriptEnumType("Mood", {"Happy", "Sad"});
    EXPECT_EQ(mood, MetaClassDescription::FindMetaClassDescription(Symbol("ScriptEnum:Mood")));
    EXPECT_EQ(mood, ScriptEnum::CreateScriptEnumType("Mood", {"Angry"}));
    EXPECT_EQ(0x60cu, mood->mFlags & 0x60cu);
    EXPECT_EQ(sizeof(ScriptEnum), mood->mClassSize);
    const MetaMemberDescription* member = mood->GetMemberDescription("mCurValue");
    ASSERT_TRUE(member);
    EXPECT_EQ(MetaClassDescription_Typed<String>::GetMetaClassDescription(), member->GetMemberClassDescription());
    std::string names;
    for (const MetaEnumDescription* e = member->mpEnumDescriptions; e; e = e->mpNext) names += std::string(e->mpEnumName) + ";";
    EXPECT_EQ("Happy;Sad;", names);
}

TEST_F(ScriptEnums, OperationsCompareExactlyAndTakeAnyName) {
    MetaClassDescription* mood = ScriptEnum::CreateScriptEnumType("Weather", {"Rain", "Sun"});
    void* a = mood->New();
    ScriptEnum b;
    EXPECT_TRUE(PerformMeta_FromString(a, mood, "Snow"));   // not among the names, stored anyway
    String text;
    PerformMeta_ToString(a, mood, text);
    EXPECT_EQ("Snow", text);
    b.mCurValue = "snow";
    EXPECT_FALSE(PerformMeta_Equivalence(mood, a, &b));
    b.mCurValue = "Snow";
    EXPECT_TRUE(PerformMeta_Equivalence(mood, a, &b));
    EXPECT_TRUE(PerformMeta_Equivalence(MetaClassDescription_Typed<ScriptEnum>::GetMetaClassDescription(), a, &b));
    mood->Delete(a);
}

TEST_F(ScriptEnums, PropertyValuesOfEnumTypesReachScriptsAsTheirName) {
    MetaClassDescription* mood = ScriptEnum::CreateScriptEnumType("Face", {"Smile", "Frown"});
    ScriptEnum value;
    value.mCurValue = "Frown";
    PropertySet set;
    set.SetKeyValue(Symbol("Face"), &value, mood);
    set.SetKeyValue<ScriptEnum>(Symbol("Plain"), value);
    ScriptManager::PushHandle(L, set.GetHandle());
    lua_setglobal(L, "props");
    EXPECT_EQ("string Frown string", Run("return type(props.Face) .. ' ' .. props.Face .. ' ' .. type(props.Plain)"));
    Run("props.Face = 'Smile'");
    EXPECT_EQ("Smile", static_cast<ScriptEnum*>(set.GetBlindKeyValue(Symbol("Face")))->mCurValue);
    ScriptManager::Shutdown();
}
