// The audio and voice functions of the script API (collection
// gLuaCollectionLuaAudio): music and voice files under a new controller, and
// the length of a voice file.
#include <memory>

#include "Audio/SoundData.h"
#include "Audio/VoiceData.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaControllerWait.h"
#include "ScriptAPI/LuaSoundPlay.h"

static Ptr<PlaybackController> PlayAudio(lua_State* L) {
    LuaSoundRequest r = LuaReadSoundRequest(L, "aud", false);
    r.mbAnonymous = true;
    return LuaPlaySound(r);
}

// A voice never fades in: its third argument is the voice flag.
static Ptr<PlaybackController> PlayVoice(lua_State* L) {
    LuaSoundRequest r = LuaReadSoundRequest(L, "vox", true);
    r.mbAnonymous = true;
    return LuaPlaySound(r);
}

static int PushControllerOrNil(lua_State* L, PlaybackController* c) {
    if (c) LuaPushController(L, c);
    else lua_pushnil(L);
    return 1;
}

static int luaAudioPlay(lua_State* L) { return PushControllerOrNil(L, PlayAudio(L)); }
static int luaAudioPlayAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "AudioPlayAndWait");
    return LuaWaitForController(L, wait, PlayAudio(L));
}
static int luaVoicePlay(lua_State* L) { return PushControllerOrNil(L, PlayVoice(L)); }
static int luaVoicePlayAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "VoicePlayAndWait");
    return LuaWaitForController(L, wait, PlayVoice(L));
}

// One cache record names one type, and the voice players keep "vox" files as
// sound data: a name already cached as sound data answers from it, and a
// name not cached is read without making a record, so that asking for the
// length never keeps a line from playing.
static float VoiceLength(const String& name) {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (HandleObjectInfo* info = cache ? cache->FindCachedObject(name) : nullptr) {
        if (info->mpObjectDescription == MetaClassDescription_Typed<SoundData>::GetMetaClassDescription()) {
            auto* sound = static_cast<SoundData*>(info->GetHandleObjectPointer());
            return sound ? sound->GetLength() : 0.0f;
        }
        const Handle<VoiceData> voice{HandleBase(info)};
        return voice.GetObject() ? voice->mLength : 0.0f;
    }
    const std::unique_ptr<VoiceData> voice(VoiceData::Load(name));
    return voice ? voice->mLength : 0.0f;
}

static int luaGetVoiceLength(lua_State* L) {
    String name = lua_type(L, 1) == LUA_TSTRING ? String(lua_tostring(L, 1)) : String();
    float length = 0.0f;
    if (!name.empty()) {
        name.SetExtention("vox");
        length = VoiceLength(name);
    } else {
        const Handle<VoiceData> voice = ScriptManager::GetResourceHandle<VoiceData>(L, 1, "vox");
        length = voice.GetObject() ? voice->mLength : 0.0f;
    }
    lua_settop(L, 0);
    lua_pushnumber(L, length);
    return 1;
}

static LuaFunctionRegObject luaAudioPlayRegObject(gLuaCollectionLuaAudio, luaAudioPlay, "AudioPlay");
static LuaFunctionRegObject luaAudioPlayAndWaitRegObject(gLuaCollectionLuaAudio, luaAudioPlayAndWait,
                                                         "AudioPlayAndWait");
static LuaFunctionRegObject luaVoicePlayRegObject(gLuaCollectionLuaAudio, luaVoicePlay, "VoicePlay");
static LuaFunctionRegObject luaVoicePlayAndWaitRegObject(gLuaCollectionLuaAudio, luaVoicePlayAndWait,
                                                         "VoicePlayAndWait");
static LuaFunctionRegObject luaGetVoiceLengthRegObject(gLuaCollectionLuaAudio, luaGetVoiceLength, "GetVoiceLength");

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| AudioPlayAndWait | as AudioPlay | none | yes | Plays a sound and waits for it to end.
//| VoicePlayAndWait | as VoicePlay | none | yes | Plays a sound, optionally as a voice, and waits for it to end.
//| AudioPlay | sound (extension "aud" forced), volume (optional, 1), fade-in seconds (optional, 0) | the new controller's script table; nil when the sound cannot be had | no | Plays a sound.
//| VoicePlay | sound (extension "vox" forced), volume (optional, 1), voice flag (optional, false) | the new controller's script table; nil when the sound cannot be had | no | Plays a sound, optionally as a voice.
//| GetVoiceLength | voice (a resource argument of type VoiceData, extension "vox") | number | no | The length of a voice file in seconds.
