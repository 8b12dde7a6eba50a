// The culling-mode objects.
#include "Render/Q5RenderCullingManager.h"

Q5CullingModeDefault Q5RenderCullingManager::mDefaultCulling;
Q5CullingModeShadows Q5RenderCullingManager::mShadowCulling;
Q5CullingModeNone    Q5RenderCullingManager::mCullingNone;

Q5CullingModeInterface* Q5RenderCullingManager::GetCullingMode(eCullingMode mode) {
    switch (mode) {
    case eCullingMode_Default: return &mDefaultCulling;
    case eCullingMode_None: return &mCullingNone;
    case eCullingMode_Shadows: return &mShadowCulling;
    default: return nullptr;
    }
}
