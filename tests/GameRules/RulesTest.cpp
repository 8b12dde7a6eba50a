// Logic items, groups, rules and rule sets: the comparison and action tables,
// the operators' short cuts, self-deactivation through the runtime set, the
// repairs of mixed groups, and the ".rules" file.
#include "GameRulesFixture.h"
#include "LuaRunChunk.h"

#include <set>

namespace {

using Item = LogicGroup::LogicItem;

class RulesTest : public GameRulesFixture {
protected:
    // A game-logic item holding one key.
    template <class T>
    static Item LogicItem(const char* key, const T& value, int code = 0, bool negate = false) {
        Item item(LogicGroup::msGameLogicName);
        item.SetKeyValue(Symbol(key), value);
        if (code) item.mKeyComparisonList[Symbol(key)] = code;
        if (negate) item.mKeyNegateList[Symbol(key)] = true;
        return item;
    }
};

TEST_F(RulesTest, ComparisonCodesAndNegation) {
    Logic()->SetKeyValue(Symbol("Score"), 5);
    struct Row {
        int code;
        bool negate;
        int item;
        bool want;
    } rows[] = {
        {0, false, 5, true},  {0, false, 4, false}, {0, true, 5, false}, {0, true, 4, true},
        {1, false, 6, true},  {1, false, 5, false}, {2, false, 4, true}, {2, false, 5, false},
        {3, false, 5, true},  {3, false, 4, false}, {4, false, 5, true}, {4, false, 6, false},
        // Negated: < is >=, > is <=, <= is >, >= is <.
        {1, true, 5, true},   {1, true, 6, false},  {2, true, 5, true},  {2, true, 4, false},
        {3, true, 4, true},   {3, true, 5, false},  {4, true, 6, true},  {4, true, 5, false},
        {5, false, 5, false}, {9, true, 5, false},
    };
    for (const Row& r : rows) {
        const Item item = LogicItem("Score", r.item, r.code, r.negate);
        EXPECT_EQ(item.Test(GameLogic::GetProperties(), LogicGroup::eOperatorAll), r.want)
            << "code " << r.code << (r.negate ? " negated" : "") << " item " << r.item;
    }
}

TEST_F(RulesTest, ValuesOfAnotherTypeOrMissingKeysNeverMatch) {
    Logic()->SetKeyValue(Symbol("Score"), 5);
    Logic()->SetKeyValue(Symbol("Name"), String("Guybrush"));
    const Handle<PropertySet> logic = GameLogic::GetProperties();
    EXPECT_FALSE(LogicItem("Score", 5.0f).Test(logic, 1));
    EXPECT_FALSE(LogicItem("Score", 5.0f, 2).Test(logic, 1));
    EXPECT_FALSE(LogicItem("Missing", 5).Test(logic, 1));
    EXPECT_FALSE(LogicItem("Missing", 5, 0, true).Test(logic, 1));   // a lacking target is false, negated or not
    // Strings compare for equality; ordering them is not implemented, which is said once.
    EXPECT_TRUE(LogicItem("Name", String("Guybrush")).Test(logic, 1));
    mConsole.Clear();
    EXPECT_FALSE(LogicItem("Name", String("Guybrush"), 1).Test(logic, 1));
    EXPECT_FALSE(LogicItem("Name", String("Guybrush"), 3).Test(logic, 1));
    EXPECT_EQ(mConsole.lines.size(), 1u);
    EXPECT_TRUE(mConsole.Contains("Need to implement MetaOperation_Comparison for \"String\""));
    // No logic set, no agent: the keys are skipped and the item is false.
    EXPECT_FALSE(LogicItem("Score", 5).Test(Handle<PropertySet>(), 1));
    Item nobody("Nobody");
    nobody.SetKeyValue(Symbol("Score"), 5);
    EXPECT_FALSE(nobody.Test(logic, 1));
}

TEST_F(RulesTest, AgentTargetsAreFoundByName) {
    Agent* hero = MakeAgent("Hero");
    hero->GetPropertySet()->SetKeyValue(Symbol("Health"), 3);
    Item item("Hero");
    item.SetKeyValue(Symbol("Health"), 3);
    EXPECT_TRUE(item.Test(Handle<PropertySet>(), 1));
    item.SetKeyValue(Symbol("Health"), 10);
    item.mKeyActionList[Symbol("Health")] = LogicGroup::eSubtract;
    EXPECT_TRUE(item.Perform(Handle<PropertySet>()));
    int health = 0;
    hero->GetPropertySet()->GetKeyValue(Symbol("Health"), health, PropertySet::eSearchLocal);
    EXPECT_EQ(health, -7);
}

TEST_F(RulesTest, AnItemStopsAtItsFirstKeyAsItsOperatorSays) {
    // Two keys; the one that comes first in symbol order decides under each operator.
    std::set<Symbol> order{Symbol("Alpha"), Symbol("Beta")};
    const Symbol first = *order.begin(), second = *order.rbegin();
    Logic()->SetKeyValue(second, 1);
    Item item(LogicGroup::msGameLogicName);
    item.SetKeyValue(first, 1);    // the target lacks it
    item.SetKeyValue(second, 1);   // matches
    EXPECT_FALSE(item.Test(GameLogic::GetProperties(), LogicGroup::eOperatorAny));
    // With the target holding the first key as well, "any" stops at its match.
    Logic()->SetKeyValue(first, 1);
    Logic()->SetKeyValue(second, 2);
    EXPECT_TRUE(item.Test(GameLogic::GetProperties(), LogicGroup::eOperatorAny));
    EXPECT_FALSE(item.Test(GameLogic::GetProperties(), LogicGroup::eOperatorAll));
}

TEST_F(RulesTest, GroupsCombineItemsOrSubGroupsByTheirOperators) {
    Logic()->SetKeyValue(Symbol("A"), 1);
    const Item yes = LogicItem("A", 1), no = LogicItem("A", 2);
    Agent* hero = MakeAgent("Hero");
    hero->GetPropertySet()->SetKeyValue(Symbol("A"), 1);
    Item heroYes("Hero"), heroNo("Hero");
    heroYes.SetKeyValue(Symbol("A"), 1);
    heroNo.SetKeyValue(Symbol("A"), 7);
    const Handle<PropertySet> logic = GameLogic::GetProperties();
    struct Row {
        int op;
        const Item* gameLogic;
        const Item* agent;
        bool want;
    } rows[] = {
        {1, &yes, &heroYes, true}, {1, &yes, &heroNo, false}, {1, &no, &heroYes, false},
        {2, &no, &heroYes, true},  {2, &yes, &heroNo, true},  {2, &no, &heroNo, false},
    };
    for (const Row& r : rows) {
        LogicGroup g(r.op, LogicGroup::eTypeCondition);
        g.mItems["Game Logic"] = *r.gameLogic;
        g.mItems["Hero"] = *r.agent;
        EXPECT_EQ(g.TestConditions(logic), r.want) << "op " << r.op;
        // The same two as sub-groups under the group operator.
        LogicGroup outer(r.op, LogicGroup::eTypeCondition);
        LogicGroup a, b;
        a.mItems["Game Logic"] = *r.gameLogic;
        b.mItems["Hero"] = *r.agent;
        outer.mLogicGroups.Push_Back(a);
        outer.mLogicGroups.Push_Back(b);
        EXPECT_EQ(outer.TestConditions(logic), r.want) << "sub-groups, op " << r.op;
    }
    LogicGroup empty;
    EXPECT_TRUE(empty.TestConditions(logic));
    EXPECT_FALSE(empty.TestConditions(Handle<PropertySet>()));
    EXPECT_FALSE(empty.Test(logic));
}

TEST_F(RulesTest, ActionCodesSetAddAndSubtract) {
    struct Row {
        int action;
        int target, item, want;
        bool changed;
    } rows[] = {
        {0, 5, 9, 9, true}, {0, 5, 5, 5, false}, {1, 5, 3, 8, true},
        {1, 5, 0, 5, false}, {2, 5, 3, 2, true}, {7, 5, 3, 5, false},
    };
    for (const Row& r : rows) {
        Logic()->SetKeyValue(Symbol("Coins"), r.target);
        Item item = LogicItem("Coins", r.item);
        item.mKeyActionList[Symbol("Coins")] = r.action;
        EXPECT_EQ(item.Perform(GameLogic::GetProperties()), r.changed) << "action " << r.action;
        int coins = 0;
        Logic()->GetKeyValue(Symbol("Coins"), coins, PropertySet::eSearchLocal);
        EXPECT_EQ(coins, r.want) << "action " << r.action;
    }
    // Floats add; a missing key is not made; a string cannot be added to, which is said once.
    Logic()->SetKeyValue(Symbol("Speed"), 1.5f);
    Logic()->SetKeyValue(Symbol("Title"), String("a"));
    Item item(LogicGroup::msGameLogicName);
    item.SetKeyValue(Symbol("Speed"), 0.25f);
    item.SetKeyValue(Symbol("Absent"), 1);
    item.SetKeyValue(Symbol("Title"), String("b"));
    for (const char* key : {"Speed", "Absent", "Title"}) item.mKeyActionList[Symbol(key)] = LogicGroup::eAdd;
    EXPECT_TRUE(item.Perform(GameLogic::GetProperties()));
    float speed = 0;
    String title;
    Logic()->GetKeyValue(Symbol("Speed"), speed, PropertySet::eSearchLocal);
    Logic()->GetKeyValue(Symbol("Title"), title, PropertySet::eSearchLocal);
    EXPECT_FLOAT_EQ(speed, 1.75f);
    EXPECT_EQ(title, "a");
    EXPECT_FALSE(Logic()->ExistKey(Symbol("Absent"), true));
    EXPECT_TRUE(mConsole.Contains("Need to implement MetaOperation_Arithmetic for \"String\""));
}

// A rule set with one rule "Door.Open" (flag 0x20: once only) that opens the
// door and counts, and a rule "Bell" whose else-actions ring when the door is shut.
Rules MakeDoorRules() {
    Rules rules;
    Rule* door = new Rule();
    door->mName = "Door.Open";
    door->mFlags.Set(Rule::eDeactivateAfterChange);
    Item cond(LogicGroup::msGameLogicName);
    cond.SetKeyValue(Symbol("Knocks"), 3);
    cond.mKeyComparisonList[Symbol("Knocks")] = LogicGroup::eGreaterOrEqual;
    door->mConditions.mItems["Game Logic"] = cond;
    Item act(LogicGroup::msGameLogicName);
    act.SetKeyValue(Symbol("Open"), true);
    act.SetKeyValue(Symbol("Opened"), 1);
    act.mKeyActionList[Symbol("Opened")] = LogicGroup::eAdd;
    door->mActions.mItems["Game Logic"] = act;
    rules.AddRule(door->mName, door);
    Rule* bell = new Rule();
    bell->mName = "Bell";
    Item shut(LogicGroup::msGameLogicName);
    shut.SetKeyValue(Symbol("Open"), true);
    bell->mConditions.mItems["Game Logic"] = shut;
    Item ring(LogicGroup::msGameLogicName);
    ring.SetKeyValue(Symbol("Rings"), 1);
    ring.mKeyActionList[Symbol("Rings")] = LogicGroup::eAdd;
    bell->mElse.mItems["Game Logic"] = ring;
    rules.AddRule(bell->mName, bell);
    return rules;
}

int LogicInt(PropertySet* set, const char* key) {
    int v = -1;
    set->GetKeyValue(Symbol(key), v, PropertySet::eSearchLocal);
    return v;
}

TEST_F(RulesTest, RulesFileRoundTripsAndSelfDeactivationSurvivesASave) {
    Rules made = MakeDoorRules();
    ASSERT_TRUE(WriteResource(made, "door.rules"));
    Logic()->SetKeyValue(Symbol("Knocks"), 3);
    Logic()->SetKeyValue(Symbol("Open"), false);
    Logic()->SetKeyValue(Symbol("Opened"), 0);
    Logic()->SetKeyValue(Symbol("Rings"), 0);

    Rules rules;
    ASSERT_TRUE(ReadResource(rules, "door.rules"));
    ASSERT_EQ(rules.mRuleMap.size(), 2u);
    EXPECT_FALSE(rules.IsActive());
    Rule* door = rules.GetRule("Door.Open");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->mConditions.mItems.size(), 1u);
    EXPECT_FALSE(door->GetRuntimeProps().IsEmpty());
    // Names differing in dots and slashes share one runtime set.
    EXPECT_EQ(door->GetRuntimeProps().GetObjectName(), Rule::RuntimePropName("door.rules", "Door/Open").Lowered());

    mConsole.Clear();
    rules.Execute();   // "Bell" first: the door is shut, it rings; then the door opens and turns itself off
    EXPECT_EQ(LogicInt(Logic(), "Rings"), 1);
    EXPECT_EQ(LogicInt(Logic(), "Opened"), 1);
    EXPECT_FALSE(door->IsActive());
    EXPECT_TRUE(mConsole.Contains("Executed Rule: \"Door.Open\""));
    EXPECT_TRUE(mConsole.Contains("Setting Rule to Inactive: \"Door.Open\""));
    rules.Execute();
    EXPECT_EQ(LogicInt(Logic(), "Opened"), 1);
    EXPECT_FALSE(door->TestConditions());

    // Saved, changed, loaded: the rule read again is still off.
    ASSERT_TRUE(SaveLoadManager::Save("rules"));
    door->mhRuntimeProps->SetKeyValue(Rule::kInactiveKey(), false);
    SaveLoadManager::Load("rules");
    ASSERT_TRUE(SaveLoadManager::Update());
    Rules again;
    ASSERT_TRUE(ReadResource(again, "door.rules"));
    EXPECT_FALSE(again.GetRule("Door.Open")->IsActive());
    EXPECT_TRUE(again.GetRule("Bell")->IsActive());
}

// A rule set read again, or read over one that holds other rules, ends with
// exactly the rules of its file.
TEST_F(RulesTest, ReadingReplacesTheRulesASetHeld) {
    Rules made = MakeDoorRules();
    ASSERT_TRUE(WriteResource(made, "door.rules"));
    Rules rules;
    rules.AddRule("Stale", new Rule());
    ASSERT_TRUE(ReadResource(rules, "door.rules"));
    ASSERT_TRUE(ReadResource(rules, "door.rules"));
    std::vector<String> names;
    for (const auto& [name, rule] : rules.mRuleMap) names.push_back(name);
    EXPECT_EQ(names, (std::vector<String>{"Bell", "Door.Open"}));
    // The runtime set's name: the file's name without folder or extension, a
    // colon and two blanks, the rule's name without dots and slashes.
    EXPECT_EQ(Rule::RuntimePropName("rules/door.rules", "A.b\\c/d"), "door:  Abcd");
}

TEST_F(RulesTest, AnUnchangingActionNeitherLogsNorDeactivates) {
    Rules made = MakeDoorRules();
    ASSERT_TRUE(WriteResource(made, "door.rules"));
    Rules rules;
    ASSERT_TRUE(ReadResource(rules, "door.rules"));
    Rule* door = rules.GetRule("Door.Open");
    Logic()->SetKeyValue(Symbol("Open"), true);
    door->mActions.mItems["Game Logic"] = LogicItem("Open", true);
    mConsole.Clear();
    door->PerformActions();
    EXPECT_FALSE(mConsole.Contains("Executed Rule"));
    EXPECT_TRUE(door->IsActive());
    // Without a logic set the conditions fail and the else-actions run.
    Rule loose;
    loose.SetLogicProps(Handle<PropertySet>());
    EXPECT_FALSE(loose.TestConditions());
    EXPECT_TRUE(loose.IsActive());   // no runtime set: always active
}

TEST_F(RulesTest, MixedGroupsAreRepairedWhenRead) {
    Rules rules;
    Rule* rule = new Rule();
    rule->mName = "Mixed";
    rule->mConditions.mItems["Game Logic"] = LogicItem("A", 1);
    LogicGroup sub;
    sub.mItems["Game Logic"] = LogicItem("B", 2);
    rule->mConditions.mLogicGroups.Push_Back(sub);
    rule->mActions.mLogicGroups.Push_Back(sub);
    rules.AddRule("Mixed", rule);
    mConsole.Clear();
    ASSERT_TRUE(WriteResource(rules, "mixed.rules"));
    EXPECT_TRUE(mConsole.Contains("Fixing conditions for rule named Mixed"));
    EXPECT_FALSE(mConsole.Contains("Fixing actions"));
    EXPECT_TRUE(rule->mConditions.mLogicGroups.IsEmpty());
    EXPECT_EQ(rule->mActions.mLogicGroups.GetSize(), 1);   // only sub-groups: nothing to repair
}

TEST_F(RulesTest, CopiesOwnTheirRulesAndKeepElseActions) {
    Rules rules = MakeDoorRules();
    Rules copy(rules);
    ASSERT_EQ(copy.mRuleMap.size(), 2u);
    EXPECT_NE(copy.GetRule("Bell"), rules.GetRule("Bell"));
    EXPECT_EQ(copy.GetRule("Bell")->mElse.mItems.size(), 1u);
    Rule onlyElse;
    onlyElse.mElse = rules.GetRule("Bell")->mElse;
    EXPECT_FALSE(onlyElse.IsEmpty());
    Rule assigned;
    assigned = onlyElse;
    EXPECT_FALSE(assigned.IsEmpty());
}

TEST_F(RulesTest, GameLogicParentIsChosenOnce) {
    Handle<PropertySet> chosen(mpCache->AddCachedObject("chosen.prop", new PropertySet()));
    chosen->SetKeyValue(Symbol("Inherited"), 4);
    GameLogic::SetProperties(chosen);
    EXPECT_EQ(LogicInt(Logic(), "Inherited"), -1);
    int v = 0;
    EXPECT_TRUE(Logic()->GetKeyValue(Symbol("Inherited"), v, PropertySet::eSearchParents));
    EXPECT_EQ(v, 4);
    // The same parent again keeps the game-logic set's own keys.
    Logic()->SetKeyValue(Symbol("Own"), 1);
    GameLogic::SetProperties(chosen);
    EXPECT_EQ(LogicInt(Logic(), "Own"), 1);
    // Another set clears the keys and the old parent.
    Handle<PropertySet> other(mpCache->AddCachedObject("other.prop", new PropertySet()));
    GameLogic::SetProperties(other);
    EXPECT_EQ(LogicInt(Logic(), "Own"), -1);
    EXPECT_FALSE(Logic()->ExistKey(Symbol("Inherited"), true));
    GameLogic::ClearProperties();
    EXPECT_TRUE(Logic()->GetParentList().empty());
    // Rules see the game-logic item's keys through the set it now inherits from.
    Agent* hero = MakeAgent("Hero");
    GameLogic::SetProperties(Ptr<Agent>(hero));
    EXPECT_EQ(GameLogic::GetProperties().GetHandleObjectInfo(), hero->GetProps().GetHandleObjectInfo());
}

// The rule functions as scripts call them: a rule's table, a rule set by name.
TEST_F(RulesTest, ScriptsTestAndRunRulesAndRuleSets) {
    Rules made = MakeDoorRules();
    ASSERT_TRUE(WriteResource(made, "door.rules"));
    Logic()->SetKeyValue(Symbol("Knocks"), 1);
    Logic()->SetKeyValue(Symbol("Open"), false);
    Logic()->SetKeyValue(Symbol("Opened"), 0);
    Logic()->SetKeyValue(Symbol("Rings"), 0);
    ScriptManager::Initialize();
    lua_State* L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);
    Rule* door = made.GetRule("Door.Open");
    ScriptManager::RetrieveScriptObject(door, MetaClassDescription_Typed<Rule>::GetMetaClassDescription())
        ->PushTable(L, false);
    lua_setglobal(L, "door");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(RuleTestCondition(door))"), "false");
    EXPECT_EQ(LuaRunChunk(L, "RuleExecute(door) return 'ran'"), "ran");   // the else-actions: none
    EXPECT_EQ(LogicInt(Logic(), "Opened"), 0);
    Logic()->SetKeyValue(Symbol("Knocks"), 4);
    EXPECT_EQ(LuaRunChunk(L, "return tostring(RuleTestCondition(door))"), "true");
    EXPECT_EQ(LuaRunChunk(L, "RulePerformActions(door) return 'ran'"), "ran");
    EXPECT_EQ(LogicInt(Logic(), "Opened"), 1);
    // The set by name: marked inactive, it still runs (the mark is only kept).
    EXPECT_EQ(LuaRunChunk(L, "RulesSetActive('door', false) RulesExecute('door') return 'ran'"), "ran");
    EXPECT_EQ(LogicInt(Logic(), "Rings"), 0);   // the door is open now: the bell's conditions hold
    EXPECT_EQ(LogicInt(Logic(), "Opened"), 2);
    Handle<Rules> cached("door.rules");
    ASSERT_TRUE(cached.GetObject());
    EXPECT_FALSE(cached->IsActive());
    EXPECT_EQ(LuaRunChunk(L, "RulesSetActive('door', true) return 'ran'"), "ran");
    EXPECT_TRUE(cached->IsActive());
    EXPECT_EQ(LuaRunChunk(L, "RulesExecute('none') return 'ran'"), "ran");
    cached.Clear();
    lua_pushnil(L);
    lua_setglobal(L, "door");
    ScriptManager::Shutdown();
}

}  // namespace
