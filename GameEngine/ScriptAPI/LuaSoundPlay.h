// The shared routine of the sound-playing script functions: a new controller
// carrying a Sound of the sound argument, started at once or faded in.
#pragma once

#include "Animation/PlaybackController.h"
#include "Audio/SoundData.h"
#include "ObjectModel/Handle.h"
#include "lua.h"

struct LuaSoundRequest {
    Handle<SoundData> mSound;
    float             mVolume = 1.0f;
    float             mFadeIn = 0.0f;
    bool              mbVoice = false;       // the controller gets the voice bit
    bool              mbAnonymous = false;   // attached under a generated name, not the empty one
};

// Reads the sound (the extension forced), the volume (argument 2) and the
// fade-in time (argument 3, unless voice3 reads it as the voice flag), then
// clears the stack.
LuaSoundRequest LuaReadSoundRequest(lua_State* L, const char* ext, bool voice3);

// Starts the sound under a new controller; null when the sound cannot be had.
Ptr<PlaybackController> LuaPlaySound(const LuaSoundRequest& request);

// Pushes the controller's script table.
void LuaPushController(lua_State* L, PlaybackController* controller);
