// Placeholder body: the per-frame render arena holds nothing to free yet.
#include "Render/Q5RenderInstManager.h"

void Q5RenderInstManager::FreeRenderHeap() {}
