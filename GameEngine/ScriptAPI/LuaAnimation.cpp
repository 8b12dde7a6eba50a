// The animation functions of the script API (collection
// gLuaCollectionLuaAnimation): a new empty animation file, the name and length
// of a loaded animation, clearing it, and playing it on an agent under a new
// controller (looping, or waited for).
#include <cmath>

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/PlaybackController.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/StringMask.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Scene/Agent.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaControllerWait.h"
#include "ScriptAPI/LuaResourceName.h"

using PC = PlaybackController;

static Animation* AnimationArg(lua_State* L, int index) {
    Handle<Animation> anim = ScriptManager::GetResourceHandle<Animation>(L, index, ScriptManager::kTypeExtension);
    return anim ? anim.GetObject() : nullptr;
}

// The new file goes below the game-data home: into the name's own folder, or
// into "Animations/" without one. Names are confined to the game's folders.
static int luaAnimationCreate(lua_State* L) {
    size_t len = 0;
    const char* text = lua_tolstring(L, 1, &len);
    String name = text ? String(text, len) : String();
    lua_settop(L, 0);
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (name.empty() || !LuaResourceNameIsConfined("AnimationCreate", name) || !fs) {
        lua_pushboolean(L, false);
        return 1;
    }
    name.BackSlashesToForward();
    name.SetExtention("anm");
    const String file = name.FileName();
    String home = fs->GetHomeDirName(FileSysBase::eHome_GameData);
    if (!home.empty() && home.back() != '/') home += "/";
    const String folder = home + (name.HasFilePath() ? name.PathName() : String("Animations/"));
    Ptr<FileSys_Directory> dir = home.empty() ? nullptr : fs->CreateDir(folder);
    if (!dir) {
        ConsoleMessage(0, "ScriptError") << "AnimationCreate: unable to create the folder \"" << folder << "\"\n";
        lua_pushboolean(L, false);
        return 1;
    }
    // An existing animation is never overwritten.
    if (!dir->FindFirst(StringMask(file)).empty()) {
        lua_pushboolean(L, false);
        return 1;
    }
    Animation anim;
    anim.mName = Symbol(file);
    const String path = folder + file;
    MetaStream stream;
    bool ok = stream.Open(path, MetaStream::eMetaStream_Write);
    if (ok) ok = PerformMetaSerialize(&stream, &anim);
    // A file that could not be opened or written is a failure, not a creation.
    ok = stream.Close() && ok;
    if (ok) ConsoleMessage(0) << "Created: \"" << path << "\".\n";
    else ConsoleMessage(0, "ScriptError") << "AnimationCreate: failed to write \"" << path << "\"\n";
    lua_pushboolean(L, ok);
    return 1;
}

static int luaAnimationGetName(lua_State* L) {
    Animation* anim = AnimationArg(L, 1);
    lua_settop(L, 0);
    if (anim) ScriptManager::PushSymbol(L, anim->mName);
    else lua_pushnil(L);
    return 1;
}

static int luaAnimationGetLength(lua_State* L) {
    Animation* anim = AnimationArg(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, anim ? anim->mLength : 0.0f);
    return 1;
}

static int luaAnimationClear(lua_State* L) {
    Animation* anim = AnimationArg(L, 1);
    lua_settop(L, 0);
    if (anim) anim->Clear();
    lua_pushboolean(L, anim != nullptr);
    return 1;
}

enum class Play { eOnce, eLooping, eWait };

static int PlayOnAgent(lua_State* L, Play how) {
    const bool wait = how == Play::eWait && ScriptManager::CanWait(L, "PlayAnimationAndWait");
    const int n = lua_gettop(L);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Animation* anim = AnimationArg(L, 2);
    int priority = 0;
    bool looping = false;
    if (how == Play::eOnce && n >= 3) {
        priority = ScriptManager::NumberToInt((float)lua_tonumber(L, 3));
        looping = n >= 4 && lua_toboolean(L, 4);
    } else if (how == Play::eWait && n == 3) {
        priority = ScriptManager::NumberToInt((float)lua_tonumber(L, 3));
    }
    lua_settop(L, 0);
    AnimationManager* manager = agent && anim ? AnimationManager::GetManager(agent, true) : nullptr;
    if (!manager) {
        lua_pushnil(L);
        return 1;
    }
    Ptr<PC> controller = new PC();
    controller->SetLength(anim->mLength);
    if (how != Play::eLooping) controller->SetPriority(priority);
    if (how == Play::eOnce) controller->mFlags = looping ? (controller->mFlags | PC::eLooping) : (controller->mFlags & ~PC::eLooping);
    manager->ApplyAnimation(controller, Ptr<Animation>(anim), -1);
    controller->SetName(anim->mName);
    controller->Play();
    if (how == Play::eLooping) controller->mFlags |= PC::eLooping;
    if (how == Play::eWait) return LuaWaitForController(L, wait, controller);
    ScriptManager::PushObject(L, controller.get(), MetaClassDescription_Typed<PC>::GetMetaClassDescription());
    return 1;
}

static int luaPlayAnimation(lua_State* L) { return PlayOnAgent(L, Play::eOnce); }
static int luaPlayAnimationLooping(lua_State* L) { return PlayOnAgent(L, Play::eLooping); }
static int luaPlayAnimationAndWait(lua_State* L) { return PlayOnAgent(L, Play::eWait); }

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaAnimation, lua##name, #name)
QV_REG(AnimationCreate);
QV_REG(AnimationGetName);
QV_REG(AnimationGetLength);
QV_REG(AnimationClear);
QV_REG(PlayAnimation);
QV_REG(PlayAnimationLooping);
QV_REG(PlayAnimationAndWait);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| AnimationCreate | file name | boolean | no | Writes a new, empty animation file.
//| PlayAnimationAndWait | agent, animation, priority (optional) | none; nil when the agent or the animation is missing | yes | Plays an animation on an agent and waits for it to end.
//| AnimationGetName | animation | the animation's mName as a symbol script object; nil if not loaded | no | The animation's name.
//| AnimationGetLength | animation | number | no | The animation's length in seconds.
//| AnimationClear | animation | boolean | no | Removes every value from a loaded animation.
//| PlayAnimation | agent, animation, priority (optional), looping (optional) | the new controller's script table; nil when the agent or the animation is missing | no | Plays an animation on an agent.
//| PlayAnimationLooping | agent, animation | as PlayAnimation | no | Plays an animation on an agent, looping.
