// The chore functions of the script API (collection gLuaCollectionLuaChore):
// playing a chore under a new controller (and waiting for it), the global
// agent remap, and edits of a loaded chore: its length, agents, attachments,
// control values, voice resources and forced look-at constraints.
#include <cmath>
#include <vector>

#include "Animation/AnimationManager.h"
#include "Animation/AnimationMixerBase.h"
#include "Animation/AnimationMixerValueInfo.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/ChoreInst.h"
#include "Animation/PlaybackController.h"
#include "Animation/Procedural_LookAt.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Random.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Scene/Agent.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"
#include "ScriptAPI/LuaControllerWait.h"

using PC = PlaybackController;

static int Integer(lua_State* L, int index) { return ScriptManager::NumberToInt((float)lua_tonumber(L, index)); }

// The chore of argument 1 when it is loaded (a non-empty handle whose object can be had).
static Chore* ChoreArg(lua_State* L) {
    Handle<Chore> chore = ScriptManager::GetResourceHandle<Chore>(L, 1, ScriptManager::kTypeExtension);
    return chore ? chore.GetObject() : nullptr;
}

// Pairs of texts from the index on; a later pair with the same first text wins, an unpaired last is dropped.
static void ReadPairs(lua_State* L, int first, int n, Map<String, String>& remap) {
    for (int i = first; i < n; i += 2) remap[LuaTextArgument(L, i)] = LuaTextArgument(L, i + 1);
}

// Starts the chore under a new controller from the pool; the chore instance holds the controller.
static Ptr<PC> PlayChore(Chore* chore, int priority, const Map<String, String>* remap) {
    Ptr<PC> controller = new PC();
    chore->CreateInstance(priority, remap, controller);
    controller->Play();
    controller->mFlags &= ~PC::eLooping;
    return controller;
}

static int luaChorePlay(lua_State* L) {
    const int n = lua_gettop(L);
    Chore* chore = ChoreArg(L);
    if (!chore) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    const int priority = n < 2 ? 100 : Integer(L, 2);
    Map<String, String> remap;
    if (n > 3) ReadPairs(L, 3, n, remap);
    lua_settop(L, 0);
    Ptr<PC> controller = PlayChore(chore, priority, n > 3 ? &remap : nullptr);
    ScriptManager::PushObject(L, controller.get(), MetaClassDescription_Typed<PC>::GetMetaClassDescription());
    return 1;
}

// Always its own table (empty without pairs): the global remap never applies here.
static int luaChorePlayAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "ChorePlayAndWait");
    const int n = lua_gettop(L);
    Chore* chore = ChoreArg(L);
    if (!chore) {
        lua_settop(L, 0);
        return 0;
    }
    const int priority = n < 2 ? 100 : Integer(L, 2);
    Map<String, String> remap;
    if (n > 3) ReadPairs(L, 3, n, remap);
    lua_settop(L, 0);
    Ptr<PC> controller = PlayChore(chore, priority, &remap);
    return LuaWaitForController(L, wait, controller);
}

static int luaChoreSetAgentRemap(lua_State* L) {
    const int n = lua_gettop(L);
    Map<String, String> remap;
    if (n % 2 == 0) ReadPairs(L, 1, n, remap);
    lua_settop(L, 0);
    Chore::SetAgentRemap(&remap);
    return 0;
}

static int luaChoreGetAgents(lua_State* L) {
    Chore* chore = ChoreArg(L);
    lua_settop(L, 0);
    if (!chore) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, chore->GetNumAgents());
    for (int i = 0; i < chore->GetNumAgents(); ++i) {
        lua_pushinteger(L, i);
        lua_pushstring(L, chore->GetAgent(i)->GetAgentName().c_str());
        lua_settable(L, -3);
    }
    return 1;
}

static int luaChoreGetLength(lua_State* L) {
    Chore* chore = ChoreArg(L);
    lua_settop(L, 0);
    lua_pushnumber(L, chore ? chore->mLength : 0.0f);
    return 1;
}

static int luaChoreSetLength(lua_State* L) {
    Chore* chore = ChoreArg(L);
    const float seconds = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (chore) chore->SetLength(seconds);
    lua_pushboolean(L, chore != nullptr);
    return 1;
}

static int luaChoreRemoveAgent(lua_State* L) {
    Chore* chore = ChoreArg(L);
    const String name = LuaTextArgument(L, 2);
    lua_settop(L, 0);
    const int index = chore ? chore->FindAgent(name) : -1;
    if (index >= 0) chore->RemoveAgent(index);
    lua_pushboolean(L, index >= 0);
    return 1;
}

// The named chore agent of a loaded chore (arguments 1 and 2), or null.
static ChoreAgent* ChoreAgentArg(lua_State* L) {
    Chore* chore = ChoreArg(L);
    const int index = chore ? chore->FindAgent(LuaTextArgument(L, 2)) : -1;
    return index >= 0 ? chore->GetAgent(index) : nullptr;
}

static int luaChoreSetAttachmentAgent(lua_State* L) {
    ChoreAgent* agent = ChoreAgentArg(L);
    const String to = LuaTextArgument(L, 3), node = LuaTextArgument(L, 4);
    lua_settop(L, 0);
    if (agent) {
        agent->mAttachment.mbDoAttach = !to.empty();
        agent->mAttachment.mAttachTo = to;
        agent->mAttachment.mAttachToNode = node;
    }
    return 0;
}

static Vector3 Vector(lua_State* L, int first) {
    return Vector3((float)lua_tonumber(L, first), (float)lua_tonumber(L, first + 1), (float)lua_tonumber(L, first + 2));
}

static int luaChoreSetAttachmentPosition(lua_State* L) {
    ChoreAgent* agent = ChoreAgentArg(L);
    const Vector3 pos = Vector(L, 3);
    lua_settop(L, 0);
    if (agent) agent->mAttachment.mAttachPos = pos;
    return 0;
}

static int luaChoreSetAttachmentRotation(lua_State* L) {
    ChoreAgent* agent = ChoreAgentArg(L);
    const float k = 0.017453292f;
    const Vector3 degrees = Vector(L, 3);
    lua_settop(L, 0);
    if (agent) {
        Quaternion q;
        q.SetEuler(degrees.x * k, degrees.y * k, degrees.z * k);
        agent->mAttachment.mAttachQuat = q;
    }
    return 0;
}

static int luaChoreSetAttachmentQuaternion(lua_State* L) {
    ChoreAgent* agent = ChoreAgentArg(L);
    Quaternion q((float)lua_tonumber(L, 3), (float)lua_tonumber(L, 4), (float)lua_tonumber(L, 5),
                 (float)lua_tonumber(L, 6));
    lua_settop(L, 0);
    if (agent) {
        q.Normalize();
        agent->mAttachment.mAttachQuat = q;
    }
    return 0;
}

static int luaChoreSetAttachmentPreserveWorldPos(lua_State* L) {
    ChoreAgent* agent = ChoreAgentArg(L);
    const bool on = lua_toboolean(L, 3) != 0;
    lua_settop(L, 0);
    if (agent) agent->mAttachment.mbAttachPreserveWorldPos = on;
    return 0;
}

static int luaChoreSetAttachmentLeaveAttached(lua_State* L) {
    ChoreAgent* agent = ChoreAgentArg(L);
    const bool on = lua_toboolean(L, 3) != 0;
    lua_settop(L, 0);
    if (agent) agent->mAttachment.mbLeaveAttachedWhenComplete = on;
    return 0;
}

static int luaChoreResourceRemoveAnimatedValue(lua_State* L) {
    Chore* chore = ChoreArg(L);
    const int index = Integer(L, 2);
    const Symbol name(LuaTextArgument(L, 3));
    lua_settop(L, 0);
    ChoreResource* resource = chore ? chore->GetResource(index) : nullptr;
    if (!resource) return 0;
    Animation& control = resource->GetControlAnimation();
    Ptr<AnimationValueInterfaceBase> value = control.FindAnimatedValue(name, nullptr, 0, false);
    if (value) control.RemoveAnimatedValue(value);
    return 0;
}

static bool IsVoiceResource(const String& name) {
    const size_t dot = name.rfind('.');
    return dot != String::npos && name.compare(dot + 1, String::npos, "vox") == 0;
}

static int luaChoreAgentEnableRandomSFX(lua_State* L) {
    Chore* chore = ChoreArg(L);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    if (!chore || !agent) return 0;
    const int index = chore->FindAgent(agent->GetName());
    if (index < 0) return 0;
    ChoreAgent* role = chore->GetAgent(index);
    std::vector<ChoreResource*> voices;
    for (int i = 0; i < role->GetNumResources(); ++i) {
        ChoreResource* r = chore->GetResource(role->GetResourceID(i));
        if (r && IsVoiceResource(r->mResName)) voices.push_back(r);
    }
    if (voices.empty()) return 0;
    const int chosen = Random::RandomInt(0, (int)voices.size() - 1);
    for (int i = 0; i < (int)voices.size(); ++i) voices[(size_t)i]->SetEnabled(i == chosen);
    return 0;
}

static void ForceLookAts(AnimationMixerBase::EntryList& entries, int index) {
    for (AnimationMixerValueInfo* e = entries.head(); e; e = entries.next(e))
        if (auto* look = dynamic_cast<Procedural_LookAt_Value*>(e->mpValue))
            if (look->mpLookAt) look->mpLookAt->SetConstraintIndex(index);
}

static int luaChoreForceLookAtConstraint(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol controllerName(LuaTextArgument(L, 2)), valueName(LuaTextArgument(L, 3));
    const int index = Integer(L, 4);
    lua_settop(L, 0);
    if (!agent) return 0;
    AnimationManager* manager = AnimationManager::GetManager(agent, true);
    const Ptr<PC> controller = manager ? manager->FindAnimation(controllerName) : nullptr;
    ChoreInst* inst = controller ? controller->GetObjData<ChoreInst>(Symbol::EmptySymbol, false) : nullptr;
    ChoreAgentInst* agentInst = inst ? inst->GetChoreAgentInst(agent) : nullptr;
    if (!agentInst) return 0;
    // Look-at values feed the rotation mixer of their joint (a Transform mixer here).
    auto* mixer = dynamic_cast<AnimationMixerBase*>(agentInst->FindAnimatedValue(valueName, nullptr, 0, false));
    if (!mixer) return 0;
    ForceLookAts(mixer->mActiveValues, index);
    ForceLookAts(mixer->mInactiveValues, index);
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaChore, lua##name, #name)
QV_REG(ChorePlay);
QV_REG(ChorePlayAndWait);
QV_REG(ChoreSetAgentRemap);
QV_REG(ChoreGetAgents);
QV_REG(ChoreGetLength);
QV_REG(ChoreSetLength);
QV_REG(ChoreRemoveAgent);
QV_REG(ChoreSetAttachmentAgent);
QV_REG(ChoreSetAttachmentPosition);
QV_REG(ChoreSetAttachmentRotation);
QV_REG(ChoreSetAttachmentQuaternion);
QV_REG(ChoreSetAttachmentPreserveWorldPos);
QV_REG(ChoreSetAttachmentLeaveAttached);
QV_REG(ChoreResourceRemoveAnimatedValue);
QV_REG(ChoreAgentEnableRandomSFX);
QV_REG(ChoreForceLookAtConstraint);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| ChorePlayAndWait | as ChorePlay | none | yes | Plays a chore and waits for it to end.
//| ChorePlay | chore, priority (optional), then pairs of texts (optional) | the new controller's script table; nil when the chore cannot be had | no | Plays a chore and gives its controller.
//| ChoreSetAgentRemap | pairs of texts: chore-agent name, world-agent name, ... | none | no | Sets which agents play the roles of chores from now on.
//| ChoreGetAgents | chore | a table of the chore's agent names, nil if not loaded | no | The names of a chore's agents.
//| ChoreGetLength | chore | number | no | The chore's length in seconds.
//| ChoreSetLength | chore, seconds | boolean | no | Sets the chore's length, or recomputes it from its resources.
//| ChoreRemoveAgent | chore, chore-agent name | boolean | no | Removes an agent from a chore.
//| ChoreSetAttachmentAgent | chore, chore-agent name, attach-to agent name, attach-to node name | none | no | Sets what a chore agent is attached to while the chore plays.
//| ChoreSetAttachmentPosition | chore, chore-agent name, x, y, z | none | no | Sets the position of a chore agent's attachment.
//| ChoreSetAttachmentRotation | chore, chore-agent name, x, y, z in degrees | none | no | Sets the orientation of a chore agent's attachment from angles.
//| ChoreSetAttachmentQuaternion | chore, chore-agent name, x, y, z, w | none | no | Sets the orientation of a chore agent's attachment from a quaternion.
//| ChoreSetAttachmentPreserveWorldPos | chore, chore-agent name, boolean | none | no | Sets whether the attached chore agent keeps its world position.
//| ChoreSetAttachmentLeaveAttached | chore, chore-agent name, boolean | none | no | Sets whether the chore agent stays attached when the chore ends.
//| ChoreResourceRemoveAnimatedValue | chore, resource index, value name | none | no | Removes one value from a chore resource's control animation.
//| ChoreAgentEnableRandomSFX | chore, agent | none | no | Turns on one of a chore agent's sound resources at random.
//| ChoreForceLookAtConstraint | agent, controller name, value name, constraint index | none | no | Forces the look-at values of a playing chore to one constraint.
