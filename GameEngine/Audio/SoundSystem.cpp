// Placeholder bodies until the subsystem is built.
#include "Audio/SoundSystem.h"

bool SoundSystem::Initialize() { return true; }
void SoundSystem::Update() {}
void SoundSystem::Shutdown() {}
void SoundSystem::Mute(bool) {}
