// The rollover functions of the script API (collection gLuaCollectionLuaRollover):
// an agent's mesh and text colours swapped for their rollover variants and
// back, its rollover text, the callbacks of rolling on and off, and forgetting
// the agent under the cursor.
#include "Foundation/Color.h"
#include "Game/InputMapper.h"
#include "ObjectModel/PropertySet.h"
#include "Render/D3DMesh.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

// With enable the rollover key of the runtime set, else the normal key of the
// scene set; when found it becomes the runtime set's normal key.
template <class T>
static int Swap(lua_State* L, const char* rolloverKey, const char* normalKey) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool enable = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    PropertySet* runtime = agent ? agent->GetProps().GetObject() : nullptr;
    if (!runtime) return 0;
    Handle<PropertySet> scene;
    PropertySet* from = runtime;
    if (!enable) {
        scene = agent->GetSceneProperties();
        from = scene.GetObject();
    }
    T value;
    if (from && from->GetKeyValue(Symbol(enable ? rolloverKey : normalKey), value, PropertySet::eSearchParents))
        runtime->SetKeyValue(Symbol(normalKey), value);
    return 0;
}

static int luaRolloverEnableRolloverMesh(lua_State* L) {
    return Swap<Handle<D3DMesh>>(L, "Rollover Mesh", "D3D Mesh");
}

static int luaRolloverEnableTextColor(lua_State* L) {
    return Swap<Color>(L, "Rollover Text Color", "Text Color");
}

static int luaRolloverEnableTextBackgroundColor(lua_State* L) {
    return Swap<Color>(L, "Rollover Text Background Color", "Text Background Color");
}

static int luaRolloverGetText(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    PropertySet* runtime = agent ? agent->GetProps().GetObject() : nullptr;
    String text;
    if (runtime && runtime->GetKeyValue(Symbol("Rollover Text"), text, PropertySet::eSearchParents))
        lua_pushstring(L, text.c_str());
    else
        lua_pushnil(L);
    return 1;
}

static String NameArgument(lua_State* L) {
    size_t len = 0;
    const char* text = lua_tolstring(L, 1, &len);
    return text ? String(text, len) : String();
}

static int luaRolloverSetRolledOnCallback(lua_State* L) {
    const String name = NameArgument(L);
    lua_settop(L, 0);
    RenderDevice::SetRolledOnCallback(name);
    return 0;
}

static int luaRolloverSetRolledOffCallback(lua_State* L) {
    const String name = NameArgument(L);
    lua_settop(L, 0);
    RenderDevice::SetRolledOffCallback(name);
    return 0;
}

static int luaRolloverResetStatus(lua_State* L) {
    lua_settop(L, 0);
    InputMapper::smMouseOverAgent.Set(nullptr);
    RenderDevice::mpCurrRolledOnAgent = nullptr;
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaRollover, lua##name, #name)
QV_REG(RolloverEnableRolloverMesh);
QV_REG(RolloverEnableTextColor);
QV_REG(RolloverEnableTextBackgroundColor);
QV_REG(RolloverGetText);
QV_REG(RolloverSetRolledOnCallback);
QV_REG(RolloverSetRolledOffCallback);
QV_REG(RolloverResetStatus);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| RolloverEnableRolloverMesh | agent, enable (boolean) | none | no | Shows the agent's rollover mesh, or its own mesh again.
//| RolloverEnableTextColor | agent, enable | none | no | Gives the agent's text its rollover colour, or its own again.
//| RolloverEnableTextBackgroundColor | agent, enable | none | no | Gives the agent's text background its rollover colour, or its own again.
//| RolloverGetText | agent | text, or nil | no | The agent's rollover text.
//| RolloverSetRolledOnCallback | function name (text) | none | no | Names the script function called when the cursor rolls onto an agent.
//| RolloverSetRolledOffCallback | function name (text) | none | no | Names the script function called when the cursor rolls off an agent.
//| RolloverResetStatus | none | none | no | Forgets which agent the cursor is over.
