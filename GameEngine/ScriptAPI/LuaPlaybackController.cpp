// The playback-controller functions of the script API (collection
// gLuaCollectionLuaPlaybackController): playing, waiting, fades, time,
// contribution, the flag setters, lookup by name, and the controller's chore
// and parents. Every function takes the controller's table first.
#include <cmath>

#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Animation/PlaybackController.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Scene/Scene.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaControllerWait.h"

using PC = PlaybackController;

static PC* ControllerArg(lua_State* L) { return ScriptManager::GetScriptObject<PC>(L, 1, false); }

static void PushController(lua_State* L, PC* controller) {
    if (controller) ScriptManager::PushObject(L, controller, MetaClassDescription_Typed<PC>::GetMetaClassDescription());
    else lua_pushnil(L);
}

static float Number(lua_State* L, int index) { return (float)lua_tonumber(L, index); }

// ---- Playing

static int luaControllerPlay(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    if (c) c->Play();
    return 0;
}

static int luaControllerPause(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    if (c) c->Pause();
    return 0;
}

static int luaControllerStop(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    if (c) c->Stop();
    return 0;
}

static int luaControllerKill(lua_State* L) {
    Ptr<PC> c = lua_isnil(L, 1) ? nullptr : ControllerArg(L);
    lua_settop(L, 0);
    if (c) {
        c->DoPlaybackEnd();
        c->DoPlaybackCompleted();
    }
    return 0;
}

// A controller completed and no longer active is over, even in the frame it
// started in (its just-started bit still set): nothing would wake the wait.
static int luaControllerWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "ControllerWait");
    PC* c = ControllerArg(L);
    const bool over = c && (c->mFlags & PC::eCompleted) && !(c->mFlags & PC::eCachedActive);
    return LuaWaitForController(L, wait, c && c->IsPlaying() && !over ? c : nullptr);
}

// ---- Fades

static int luaControllerFadeIn(lua_State* L) {
    PC* c = ControllerArg(L);
    const float seconds = Number(L, 2);
    lua_settop(L, 0);
    if (c) c->FadeIn(seconds, PC::eFadeLinear);
    return 0;
}

static int luaControllerFadeOut(lua_State* L) {
    Ptr<PC> c = ControllerArg(L);
    const float seconds = Number(L, 2);
    lua_settop(L, 0);
    if (c) c->FadeOut(seconds, PC::eFadeLinear);
    return 0;
}

static int luaControllerFadeTo(lua_State* L) {
    const int n = lua_gettop(L);
    PC* c = ControllerArg(L);
    const float seconds = Number(L, 2), target = Number(L, 3);
    const bool pause = n >= 4 && lua_toboolean(L, 4);
    lua_settop(L, 0);
    if (c) c->FadeTo(seconds, c->mCachedContribution, target, pause, PC::eFadeLinear);
    return 0;
}

// ---- Time and length

static int luaControllerGetTime(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    lua_pushnumber(L, c ? c->mCachedTime : 0.0f);
    return 1;
}

static int luaControllerSetTime(lua_State* L) {
    PC* c = ControllerArg(L);
    const float seconds = Number(L, 2);
    lua_settop(L, 0);
    if (c) {
        c->SetTime(seconds);
        c->mFlags |= PC::eTimeSet;
    }
    return 0;
}

static int luaControllerSetTimePercent(lua_State* L) {
    PC* c = ControllerArg(L);
    const float fraction = Number(L, 2);
    lua_settop(L, 0);
    if (c) c->SetTime(fraction * c->mLength);
    return 0;
}

static int luaControllerGetLength(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    if (c) lua_pushnumber(L, c->mLength);
    else lua_pushnil(L);
    return 1;
}

static int luaControllerSetLength(lua_State* L) {
    PC* c = ControllerArg(L);
    const float seconds = Number(L, 2);
    lua_settop(L, 0);
    if (c) c->SetLength(seconds);
    return 0;
}

static int luaControllerSetTimeScale(lua_State* L) {
    PC* c = ControllerArg(L);
    const float scale = Number(L, 2);
    lua_settop(L, 0);
    if (c) c->mTimeScale = scale;
    return 0;
}

// ---- Contribution

static int luaControllerGetContribution(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    lua_pushnumber(L, c ? c->mCachedContribution : 0.0f);
    return 1;
}

static int luaControllerSetContribution(lua_State* L) {
    PC* c = ControllerArg(L);
    const float value = Number(L, 2);
    lua_settop(L, 0);
    if (c) c->SetContribution(value);
    return 0;
}

static int luaControllerSetVolume(lua_State* L) { return luaControllerSetContribution(L); }

// ---- Flags: a true argument sets the bit, false or none clears it

static int SetFlag(lua_State* L, uint32_t bit) {
    PC* c = ControllerArg(L);
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (c) c->mFlags = on ? (c->mFlags | bit) : (c->mFlags & ~bit);
    return 0;
}

static int luaControllerSetLooping(lua_State* L) { return SetFlag(L, PC::eLooping); }
static int luaControllerSetEndPause(lua_State* L) { return SetFlag(L, PC::ePauseAtEnd); }
static int luaControllerSetVoice(lua_State* L) { return SetFlag(L, PC::eVoice); }
static int luaControllerSetLanguage(lua_State* L) { return SetFlag(L, PC::eVoice); }
static int luaControllerSetMusic(lua_State* L) { return SetFlag(L, PC::eMusic); }
static int luaControllerSetAmbient(lua_State* L) { return SetFlag(L, PC::eAmbient); }
static int luaControllerDisableTimeSync(lua_State* L) { return SetFlag(L, PC::eNoTimeSync); }
static int luaControllerDrift(lua_State* L) { return SetFlag(L, PC::eDrift); }

// ---- Identity, priority, scene and relations

static int luaControllerSetName(lua_State* L) {
    PC* c = ControllerArg(L);
    const char* text = lua_tostring(L, 2);
    const Symbol name(text ? text : "");
    lua_settop(L, 0);
    if (c) c->SetName(name);
    return 0;
}

static int luaControllerFind(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    const Symbol name(text ? text : "");
    lua_settop(L, 0);
    PC* found = nullptr;
    for (PC* c : PC::msPlaybackControllerList)
        if (c->mName == name) found = c;
    PushController(L, found);
    return 1;
}

static int luaControllerSetPriority(lua_State* L) {
    PC* c = ControllerArg(L);
    const int priority = ScriptManager::NumberToInt(Number(L, 2));
    lua_settop(L, 0);
    if (c) c->SetPriority(priority);
    return 0;
}

static int luaControllerSetScene(lua_State* L) {
    PC* c = ControllerArg(L);
    const Ptr<Scene> scene = ScriptManager::GetSceneObject(L, 2);
    lua_settop(L, 0);
    if (c && scene) c->SetScene(scene);
    return 0;
}

static int luaControllerIsPlaying(lua_State* L) {
    PC* c = lua_isnil(L, 1) ? nullptr : ControllerArg(L);
    lua_settop(L, 0);
    lua_pushboolean(L, c && c->IsPlaying());
    return 1;
}

static int luaControllerIsPaused(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    lua_pushboolean(L, c && c->GetPaused());
    return 1;
}

static int luaControllerGetChore(lua_State* L) {
    PC* c = ControllerArg(L);
    lua_settop(L, 0);
    lua_pushnil(L);
    ChoreInst* inst = c ? c->GetObjData<ChoreInst>(Symbol::EmptySymbol, false) : nullptr;
    Chore* chore = inst ? inst->GetChore() : nullptr;
    if (!chore) return 1;
    // A chore outside the cache has no handle to give: no result at all.
    lua_settop(L, 0);
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    const Ptr<HandleObjectInfo> info = cache ? cache->FindLoadedCachedObject(chore) : nullptr;
    if (info) ScriptManager::PushHandleRecord(L, info);
    return lua_gettop(L);
}

static int luaControllerGetParent(lua_State* L) {
    const int n = lua_gettop(L);
    PC* c = ControllerArg(L);
    const bool top = n < 2 || lua_toboolean(L, 2);
    lua_settop(L, 0);
    PushController(L, c ? (top ? c->GetTopParent() : c->GetParent()) : nullptr);
    return 1;
}

#define QV_REG(name) \
    static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaPlaybackController, lua##name, #name)
QV_REG(ControllerPlay);
QV_REG(ControllerPause);
QV_REG(ControllerStop);
QV_REG(ControllerKill);
QV_REG(ControllerWait);
QV_REG(ControllerFadeIn);
QV_REG(ControllerFadeOut);
QV_REG(ControllerFadeTo);
QV_REG(ControllerGetTime);
QV_REG(ControllerSetTime);
QV_REG(ControllerSetTimePercent);
QV_REG(ControllerGetLength);
QV_REG(ControllerSetLength);
QV_REG(ControllerSetTimeScale);
QV_REG(ControllerGetContribution);
QV_REG(ControllerSetContribution);
QV_REG(ControllerSetVolume);
QV_REG(ControllerSetName);
QV_REG(ControllerFind);
QV_REG(ControllerSetPriority);
QV_REG(ControllerSetScene);
QV_REG(ControllerIsPlaying);
QV_REG(ControllerIsPaused);
QV_REG(ControllerGetChore);
QV_REG(ControllerGetParent);
QV_REG(ControllerSetLooping);
QV_REG(ControllerSetEndPause);
QV_REG(ControllerSetVoice);
QV_REG(ControllerSetLanguage);
QV_REG(ControllerSetMusic);
QV_REG(ControllerSetAmbient);
QV_REG(ControllerDisableTimeSync);
QV_REG(ControllerDrift);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| ControllerWait | controller | none | yes | Waits for a controller to end.
//| ControllerPlay | controller | none | no | Plays a controller.
//| ControllerPause | controller | none | no | Pauses a controller.
//| ControllerStop | controller | none | no | Stops a controller.
//| ControllerKill | controller | none | no | Ends a controller at once.
//| ControllerFadeIn | controller, seconds | none | no | Fades a controller in over some seconds.
//| ControllerFadeOut | controller, seconds | none | no | Fades a controller out over some seconds.
//| ControllerFadeTo | controller, seconds, target contribution, pause at end (optional) | none | no | Fades a controller to a contribution over some seconds.
//| ControllerGetTime | controller | number | no | A controller's time in seconds.
//| ControllerSetTime | controller, seconds | none | no | Sets a controller's time in seconds.
//| ControllerSetTimePercent | controller, fraction | none | no | Sets a controller's time as a fraction of its length.
//| ControllerGetLength | controller | number | no | A controller's length in seconds.
//| ControllerSetLength | controller, seconds | none | no | Sets a controller's length.
//| ControllerSetTimeScale | controller, scale | none | no | Sets how fast a controller plays.
//| ControllerGetContribution | controller | number | no | How much a controller contributes.
//| ControllerSetContribution | controller, value | none | no | Sets how much a controller contributes.
//| ControllerSetVolume | controller, value | none | no | Sets a sound controller's volume.
//| ControllerSetName | controller, name | none | no | Names a controller.
//| ControllerFind | name | a controller's script table, or nil | no | The newest controller of a name.
//| ControllerSetPriority | controller, priority | none | no | Sets a controller's priority.
//| ControllerSetScene | controller, scene | none | no | Ties a controller to a scene.
//| ControllerIsPlaying | controller | boolean | no | Tells whether a controller is playing.
//| ControllerIsPaused | controller | boolean | no | Tells whether a controller is paused.
//| ControllerGetChore | controller | the chore's handle table, nil, or nothing | no | The chore a controller plays.
//| ControllerGetParent | controller, top (optional) | a controller's script table, or nil | no | A controller's parent, or its top-most parent.
//| ControllerSetLooping | controller, flag | nothing | no | Sets whether a controller loops.
//| ControllerSetEndPause | controller, flag | nothing | no | Sets whether a controller pauses at its end.
//| ControllerSetVoice | controller, flag | nothing | no | Marks a controller as a voice.
//| ControllerSetLanguage | controller, flag | nothing | no | Marks a controller as a voice (the same mark).
//| ControllerSetMusic | controller, flag | nothing | no | Marks a controller as music.
//| ControllerSetAmbient | controller, flag | nothing | no | Marks a controller as ambient sound.
//| ControllerDisableTimeSync | controller, flag | nothing | no | Sets whether a controller stays out of time sync.
//| ControllerDrift | controller, flag | nothing | no | Sets whether a controller drifts.
