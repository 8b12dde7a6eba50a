// The per-scene collector of draw records. Until the render pipeline is built
// it collects nothing; scenes clear and sort it each frame.
#pragma once

#include "Render/Q5RenderPasses.h"

class Q5RenderInstManager {
public:
    // Empties the per-frame render arena (placeholder body in Game/EngineStubs.cpp).
    static void FreeRenderHeap();

    void Clear() {}
    void SortPasses(const Q5RenderPasses&) {}
};
