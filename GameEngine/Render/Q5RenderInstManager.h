// The per-scene collector of draw records. Until the render pipeline is built
// it collects nothing; scenes clear and sort it each frame.
#pragma once

#include "Render/Q5RenderPasses.h"

class Q5RenderInstManager {
public:
    void Clear() {}
    void SortPasses(const Q5RenderPasses&) {}
};
