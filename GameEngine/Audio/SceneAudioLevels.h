// The audio levels the scene agent's keys set and the sound system reads each
// frame (engine-wide: the last scene set up, or the last key change, wins).
#pragma once

#include "Audio/SoundReverbPreset.h"

struct SceneAudioLevels {
    static inline float mSceneMaster = 1.0f;
    static inline float mSceneVoice = 1.0f;
    static inline float mSceneSFX = 1.0f;
    static inline float mSceneMusic = 1.0f;
    static inline float mSceneAmbient = 1.0f;
    static inline SoundReverbPreset mSceneReverb = eSoundReverbPreset_Off;
    static inline float mSceneReverbScale = 1.0f;
};
