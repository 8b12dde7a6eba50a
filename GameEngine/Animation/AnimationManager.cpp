// Placeholder bodies until the subsystem is built.
#include "Animation/AnimationManager.h"

void AnimationManager::UpdateAnimationManagers(int) {}
