// The sound-effect functions of the script API (collection
// gLuaCollectionLuaSound), and the routine every sound-playing function
// shares: a new controller carrying a Sound of the named sound data.
#include <string>

#include "Audio/Sound.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaControllerWait.h"
#include "ScriptAPI/LuaSoundPlay.h"

LuaSoundRequest LuaReadSoundRequest(lua_State* L, const char* ext, bool voice3) {
    const int n = lua_gettop(L);
    LuaSoundRequest r;
    r.mSound = ScriptManager::GetResourceHandle<SoundData>(L, 1, ext);
    if (n >= 2) r.mVolume = (float)lua_tonumber(L, 2);
    if (n >= 3) {
        if (voice3) r.mbVoice = lua_toboolean(L, 3) != 0;
        else r.mFadeIn = (float)lua_tonumber(L, 3);
    }
    lua_settop(L, 0);
    return r;
}

Ptr<PlaybackController> LuaPlaySound(const LuaSoundRequest& r) {
    SoundData* data = r.mSound.GetObject();
    if (!data) return nullptr;
    Ptr<PlaybackController> c(new PlaybackController());
    if (r.mbVoice) c->mFlags |= PlaybackController::eVoice;
    c->SetLength(data->GetLength());
    c->SetName(Symbol(r.mSound.GetObjectName()));
    c->SetContribution(r.mVolume);
    auto* sound = new Sound();
    sound->SetData(r.mSound);
    sound->SetController(c);
    if (r.mFadeIn == 0.0f) c->Play();
    else c->FadeIn(r.mFadeIn, PlaybackController::eFadeLinear);
    if (r.mbAnonymous) {
        // A name of its own, so that SoundSetPitch does not find it.
        static unsigned sAnonymous = 0;
        c->AddObjData(sound, Symbol(String("anonymous sound " + std::to_string(++sAnonymous))));
    } else {
        c->AddObjData(sound, Symbol::EmptySymbol);
    }
    return c;
}

void LuaPushController(lua_State* L, PlaybackController* controller) {
    ScriptManager::RetrieveScriptObject(controller,
                                        MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription())
        ->PushTable(L, false);
}

static int luaSoundPlay(lua_State* L) {
    const Ptr<PlaybackController> c = LuaPlaySound(LuaReadSoundRequest(L, "dsp", false));
    if (!c) {
        lua_pushnil(L);
        return 1;
    }
    LuaPushController(L, c);
    return 1;
}

static int luaSoundPlayNoReturn(lua_State* L) {
    LuaPlaySound(LuaReadSoundRequest(L, "dsp", false));
    return 0;
}

static int luaSoundPlayAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "SoundPlayAndWait");
    const Ptr<PlaybackController> c = LuaPlaySound(LuaReadSoundRequest(L, "dsp", false));
    return LuaWaitForController(L, wait, c);
}

static int luaSoundSetPitch(lua_State* L) {
    PlaybackController* c = ScriptManager::GetScriptObject<PlaybackController>(L, 1, false);
    const float pitch = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (Sound* sound = c ? c->GetObjData<Sound>(Symbol::EmptySymbol, false) : nullptr) sound->SetPitch(pitch);
    return 0;
}

static LuaFunctionRegObject luaSoundPlayRegObject(gLuaCollectionLuaSound, luaSoundPlay, "SoundPlay");
static LuaFunctionRegObject luaSoundPlayNoReturnRegObject(gLuaCollectionLuaSound, luaSoundPlayNoReturn,
                                                          "SoundPlayNoReturn");
static LuaFunctionRegObject luaSoundPlayAndWaitRegObject(gLuaCollectionLuaSound, luaSoundPlayAndWait,
                                                         "SoundPlayAndWait");
static LuaFunctionRegObject luaSoundSetPitchRegObject(gLuaCollectionLuaSound, luaSoundSetPitch, "SoundSetPitch");

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| SoundPlayAndWait | as SoundPlay | none | yes | Plays a sound and waits for it to end.
//| SoundPlay | sound (extension "dsp" forced), volume (optional, 1), fade-in seconds (optional, 0) | the new controller's script table; nil when the sound cannot be had | no | Plays a sound and gives its controller.
//| SoundPlayNoReturn | as SoundPlay | none | no | Plays a sound.
//| SoundSetPitch | controller, pitch | none | no | Sets the pitch of a playing sound.
