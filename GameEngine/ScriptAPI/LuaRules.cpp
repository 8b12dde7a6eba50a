// The rule functions of the script API (collection gLuaCollectionLuaRules):
// testing and running rules and rule sets.
#include "GameRules/Rules.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

namespace {

int Done(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

Rule* RuleArgument(lua_State* L, int index) { return ScriptManager::GetScriptObject<Rule>(L, index, true); }

Rules* RulesArgument(lua_State* L, int index) {
    Handle<Rules> handle = ScriptManager::GetResourceHandle<Rules>(L, index, ScriptManager::kTypeExtension);
    return handle.IsEmpty() ? nullptr : handle.GetObject();
}

int luaRulesSetActive(lua_State* L) {
    const bool active = lua_toboolean(L, 2) != 0;
    if (Rules* rules = RulesArgument(L, 1)) rules->Activate(active);
    return Done(L);
}

int luaRulesExecute(lua_State* L) {
    if (Rules* rules = RulesArgument(L, 1)) rules->Execute();
    return Done(L);
}

int luaRuleExecute(lua_State* L) {
    if (Rule* rule = RuleArgument(L, 1)) {
        if (rule->TestConditions()) rule->PerformActions();
        else rule->PerformElse();
    }
    return Done(L);
}

// Anything but a rule passes.
int luaRuleTestCondition(lua_State* L) {
    Rule* rule = RuleArgument(L, 1);
    const bool holds = !rule || rule->TestConditions();
    lua_settop(L, 0);
    lua_pushboolean(L, holds);
    return 1;
}

int luaRulePerformActions(lua_State* L) {
    if (Rule* rule = RuleArgument(L, 1)) rule->PerformActions();
    return Done(L);
}

int luaRulesEdit(lua_State* L) { return Done(L); }
int luaRulesAddAgentSelectionFilter(lua_State* L) { return Done(L); }

}  // namespace

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaRules, lua##name, #name)
QV_REG(RulesSetActive);
QV_REG(RulesExecute);
QV_REG(RuleExecute);
QV_REG(RuleTestCondition);
QV_REG(RulePerformActions);
QV_REG(RulesEdit);
QV_REG(RulesAddAgentSelectionFilter);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| RulesSetActive | rule set, flag | nothing | no | Turns a rule set on or off.
//| RulesExecute | rule set | nothing | no | Runs a rule set.
//| RuleExecute | rule table | nothing | no | Tests one rule and runs its actions or its else part.
//| RuleTestCondition | rule table | boolean | no | Tests one rule's conditions.
//| RulePerformActions | rule table | nothing | no | Runs one rule's actions.
//| RulesEdit | name | nothing | no | Rule editing (does nothing).
//| RulesAddAgentSelectionFilter | two strings | nothing | no | Rule selection filter (does nothing).
