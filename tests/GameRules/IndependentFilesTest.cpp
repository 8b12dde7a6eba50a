// Rule sets and save games from the independent writer (tests/writers/game.py)
// load with every member as written, without a message naming the file, and
// work as written: the rules run, the save restores its sets and poses. The
// engine writes them back byte for byte.
#include "GameRulesFixture.h"

#include "GameRules/GameLogic.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"
#include "GameRules/SaveGame.h"
#include "GameRules/SaveLoadManager.h"
#include "IndependentWriter.h"
#include "Script/ScriptManager.h"

namespace {

class IndependentGameFiles : public GameRulesFixture {};

int LocalInt(PropertySet* set, const char* key) {
    int v = -1;
    set->GetKeyValue(Symbol(key), v, PropertySet::eSearchLocal);
    return v;
}

void ExpectItem(const LogicGroup& g, const char* key, int compare, int action, bool negate, const char* where) {
    ASSERT_EQ(g.mItems.size(), 1u) << where;
    const LogicGroup::LogicItem& item = g.mItems.begin()->second;
    EXPECT_EQ(g.mItems.begin()->first, "Game Logic") << where;
    EXPECT_EQ(item.mName, "Game Logic") << where;
    EXPECT_TRUE(item.ExistKey(Symbol(key), false)) << where;
    auto at = [](const auto& map, const char* k, auto none) {
        auto it = map.find(Symbol(k));
        return it == map.end() ? none : it->second;
    };
    EXPECT_EQ(at(item.mKeyComparisonList, key, -1), compare) << where;
    EXPECT_EQ(at(item.mKeyActionList, key, -1), action) << where;
    EXPECT_EQ(at(item.mKeyNegateList, key, false), negate) << where;
}

void ExpectWrittenRules(const Rules& rules) {
    EXPECT_EQ(rules.mhLogicProps.GetObjectName(), "door_logic.prop");
    ASSERT_EQ(rules.mRuleMap.size(), 2u);
    const Rule* door = rules.GetRule("Door.Open");
    const Rule* bell = rules.GetRule("Bell");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(door->mName, "Door.Open");
    EXPECT_EQ(door->mAgentCategory, "doors");
    EXPECT_EQ(door->mFlags.mFlags, 0x23u);
    EXPECT_EQ(door->mConditions.mOperator, 1);
    EXPECT_EQ(door->mConditions.mType, 1);
    EXPECT_EQ(door->mConditions.mName, "0");
    ExpectItem(door->mConditions, "Knocks", 4, -1, false, "door conditions");
    EXPECT_EQ(door->mActions.mType, 2);
    ExpectItem(door->mActions, "Opened", -1, 0, false, "door actions");
    ExpectItem(door->mElse, "Denied", -1, 0, false, "door else");
    EXPECT_EQ(bell->mConditions.mOperator, 2);
    EXPECT_EQ(bell->mConditions.mGroupOperator, 2);
    ExpectItem(bell->mConditions, "Open", 0, -1, true, "bell conditions");
    ExpectItem(bell->mActions, "Rings", -1, 1, false, "bell actions");
    EXPECT_TRUE(bell->mElse.mItems.empty());
}

TEST_F(IndependentGameFiles, RulesLoadWholeRunAndAreWrittenBackAsWritten) {
    WriteUserFile("door.rules", RunIndependentWriter("game.py", "rules"));
    mConsole.Clear();
    Rules rules;
    ASSERT_TRUE(ReadResource(rules, "door.rules"));
    EXPECT_EQ(LinesNaming(mConsole, "door.rules"), std::vector<std::string>());
    ExpectWrittenRules(rules);
    EXPECT_FALSE(rules.IsActive());

    Logic()->SetKeyValue(Symbol("Knocks"), 3);
    Logic()->SetKeyValue(Symbol("Open"), false);
    Logic()->SetKeyValue(Symbol("Opened"), 0);
    Logic()->SetKeyValue(Symbol("Rings"), 0);
    rules.Execute();
    EXPECT_EQ(LocalInt(Logic(), "Opened"), 1);
    EXPECT_EQ(LocalInt(Logic(), "Rings"), 1);
    EXPECT_FALSE(rules.GetRule("Door.Open")->IsActive());   // it turns itself off

    // The engine keeps no texts of the symbols it reads, so it writes none.
    ASSERT_TRUE(WriteResource(rules, "again.rules"));
    EXPECT_TRUE(SameFile(ReadUserFile("again.rules"), RunIndependentWriter("game.py", "rules --no-symbol-text")))
        << "the engine writes the rules in another form";
    Rules reread;
    ASSERT_TRUE(ReadResource(reread, "again.rules"));
    ExpectWrittenRules(reread);
}

void ExpectWrittenSaveGame(const SaveGame& game) {
    EXPECT_EQ(game.mLuaDoFile, "start.lua");
    ASSERT_EQ(game.mAgentInfo.GetSize(), 2);
    const SaveGame::AgentInfo& hero = game.mAgentInfo[0];
    EXPECT_EQ(hero.mAgentName, "Hero");
    EXPECT_EQ(hero.mPosition, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(hero.mQuaternion.y, 0.6f);
    EXPECT_FLOAT_EQ(hero.mQuaternion.w, 0.8f);
    EXPECT_FALSE(hero.mbAttached);
    EXPECT_EQ(hero.mAttachedToNode, Symbol::EmptySymbol);
    const SaveGame::AgentInfo& hat = game.mAgentInfo[1];
    EXPECT_EQ(hat.mAgentName, "Hat");
    EXPECT_TRUE(hat.mbAttached);
    EXPECT_EQ(hat.mAttachedToAgent, "Hero");
    EXPECT_EQ(hat.mAttachedToNode, Symbol("head"));
    EXPECT_EQ(game.mRuntimePropNames, (Set<String>{"hero runtime", "runtime_game_logic.prop"}));
    EXPECT_TRUE(game.mAdditionalPropNames.empty());
}

TEST_F(IndependentGameFiles, SaveRestoresItsSetsAndPosesAndIsWrittenBackAsWritten) {
    WriteUserFile("slot.save", RunIndependentWriter("game.py", "save"));
    AddGameFile("start.lua", "-- the game\n");
    mConsole.Clear();
    SaveLoadManager::Load("slot");
    ASSERT_TRUE(SaveLoadManager::Update());
    EXPECT_EQ(LinesNaming(mConsole, "slot.save"), std::vector<std::string>());
    ExpectWrittenSaveGame(SaveLoadManager::sLoadGame);
    EXPECT_EQ(LocalInt(Runtime("Hero runtime"), "Health"), 3);
    String mood;
    EXPECT_TRUE(Runtime("Hero runtime")->GetKeyValue(Symbol("Mood"), mood, PropertySet::eSearchLocal));
    EXPECT_EQ(mood, "tired");
    EXPECT_EQ(LocalInt(Logic(), "Score"), 7);

    Agent* hero = MakeAgent("Hero");
    Ptr<Node> head = Node::Allocate();
    head->mName = Symbol("head");
    head->AttachTo(hero->GetNode(), false);
    Agent* hat = MakeAgent("Hat");
    SaveLoadManager::RestoreAgents();
    EXPECT_EQ(hero->GetNode()->mLocalTransform.mTrans, Vector3(1, 2, 3));
    EXPECT_EQ(hat->GetNode()->GetParent(), head.get());
    EXPECT_EQ(hat->GetNode()->mLocalTransform.mTrans, Vector3(0, 0.25f, 0));

    // Saved again from the restored game, the file is the one written.
    ScriptManager::sMostRecentFile = "start.lua";
    ASSERT_TRUE(SaveLoadManager::Save("again"));
    head->UnAttach(false);
    EXPECT_TRUE(SameFile(ReadUserFile("again.save"), RunIndependentWriter("game.py", "save --no-symbol-text")))
        << "the engine writes the save in another form";
}

}  // namespace
