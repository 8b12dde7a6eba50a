// The three culling modes the scenes render with, reached by number. They are
// stateless; what each lets through belongs to the render buckets.
#pragma once

#include "Render/RenderObjectInterface.h"

enum eCullingMode { eCullingMode_Default = 0, eCullingMode_None = 1, eCullingMode_Shadows = 2 };

// Culling by the camera's view.
class Q5CullingModeDefault : public Q5CullingModeInterface {};
// No culling.
class Q5CullingModeNone : public Q5CullingModeInterface {};
// The culling of shadow rendering.
class Q5CullingModeShadows : public Q5CullingModeInterface {};

class Q5RenderCullingManager {
public:
    static Q5CullingModeDefault mDefaultCulling;
    static Q5CullingModeShadows mShadowCulling;
    static Q5CullingModeNone    mCullingNone;

    // 0 default, 1 none, 2 shadows; null for any other value.
    static Q5CullingModeInterface* GetCullingMode(eCullingMode mode);
};
