// Placeholder bodies until the subsystem is built.
#include "Effects/Q5EffectSkinningInterface.h"

void Q5EffectSkinningInterface::ResetSkinCache() {}
void Q5EffectSkinningInterface::ClearSkinCache() {}
