// Placeholder bodies until the subsystem is built.
#include "Movement/WalkAnimator.h"

void WalkAnimator::UpdateWalkAnimators(float) {}
