// The reverb preset stored in the "Scene Audio Reverb" key: the index of one
// of the sound system's presets; -1 names none where a channel reads it. The
// value type is the scene's key; the preset table is the sound system's.
#pragma once

#include <cstdint>

class MetaClassDescription;
struct SoundReverbPresetEntry;

struct SoundReverbPreset {
    SoundReverbPreset() = default;
    explicit SoundReverbPreset(int32_t preset) : mPreset(preset) {}

    int32_t mPreset = 0;

    // The 27 presets, by index ("Off" first); defined and filled by the sound system.
    static constexpr int kCount = 27;
    static const SoundReverbPresetEntry msPresets[kCount];

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
