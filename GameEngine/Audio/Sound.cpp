// Placeholder bodies until the subsystem is built.
#include "Audio/Sound.h"

void Sound::PauseAll(bool) {}
