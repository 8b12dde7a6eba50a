// Placeholder bodies until the subsystem is built.
#include "Effects/Q5EffectsManager.h"

void Q5EffectsManager::PrepareToRender() {}
