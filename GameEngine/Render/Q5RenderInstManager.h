// The per-scene collector of draw records. Until the render pipeline is built
// it collects nothing; scenes clear and sort it each frame.
#pragma once

#include "Foundation/LinearHeap.h"
#include "Render/Q5RenderPasses.h"

class Q5RenderInstManager {
public:
    // The per-frame render arena: every draw record and parameter interface of a frame.
    static LinearHeap smRenderHeap;
    static void FreeRenderHeap() { smRenderHeap.FreeAll(); }

    void Clear() {}
    void SortPasses(const Q5RenderPasses&) {}
};
