// The reverb presets of the sound system, as stored in the "Scene Audio
// Reverb" key; negative values name none.
#pragma once

enum SoundReverbPreset : int { eSoundReverbPreset_Off = 0 };
