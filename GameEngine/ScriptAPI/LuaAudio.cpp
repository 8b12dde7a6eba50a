// The audio and voice functions of the script API (collection
// gLuaCollectionLuaAudio): music and voice files under a new controller, and
// the length of a voice file.
#include "Audio/VoiceData.h"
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
static int luaAudioPlayAndWait(lua_State* L) { return LuaWaitForController(L, PlayAudio(L)); }
static int luaVoicePlay(lua_State* L) { return PushControllerOrNil(L, PlayVoice(L)); }
static int luaVoicePlayAndWait(lua_State* L) { return LuaWaitForController(L, PlayVoice(L)); }

static int luaGetVoiceLength(lua_State* L) {
    const Handle<VoiceData> voice = ScriptManager::GetResourceHandle<VoiceData>(L, 1, "vox");
    lua_settop(L, 0);
    lua_pushnumber(L, voice.GetObject() ? voice->mLength : 0.0f);
    return 1;
}

static LuaFunctionRegObject luaAudioPlayRegObject(gLuaCollectionLuaAudio, luaAudioPlay, "AudioPlay");
static LuaFunctionRegObject luaAudioPlayAndWaitRegObject(gLuaCollectionLuaAudio, luaAudioPlayAndWait,
                                                         "AudioPlayAndWait");
static LuaFunctionRegObject luaVoicePlayRegObject(gLuaCollectionLuaAudio, luaVoicePlay, "VoicePlay");
static LuaFunctionRegObject luaVoicePlayAndWaitRegObject(gLuaCollectionLuaAudio, luaVoicePlayAndWait,
                                                         "VoicePlayAndWait");
static LuaFunctionRegObject luaGetVoiceLengthRegObject(gLuaCollectionLuaAudio, luaGetVoiceLength, "GetVoiceLength");
