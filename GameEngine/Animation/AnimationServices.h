// What the Animation layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Animation/AnimationManager.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/ChoreInst.h"

struct AnimationServices {
    AnimationManager::Services mManager;
    ChoreInst::Services mChoreInst;
    AnimationValueTypes::Services mValueTypes;
    ChoreSkeletonServices mChoreSkeleton;
};

inline AnimationServices& GetAnimationServices() {
    static AnimationServices sServices;
    return sServices;
}
