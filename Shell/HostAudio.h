// The audio output of a run: the sound card through SDL2 when a window runs,
// a WAV file clocked by the run's ticks in headless runs that name one, else
// nothing. Chosen before the engine starts, released after it ends.
#pragma once

#include "Foundation/String.h"

// `ticks` counts the run's display ticks; `tickSeconds` is one tick's length.
void HostAudio_Start(bool headless, const String& wavPath, const int* ticks, double tickSeconds);
void HostAudio_Stop();
// Nothing was mixed for the ticks since the last mix: a WAV gets them as silence.
void HostAudio_SkipToClock();
