// The per-frame render arena.
#include "Render/Q5RenderInstManager.h"

LinearHeap Q5RenderInstManager::smRenderHeap(0x20000, HeapType(0), AllocTypes(1));
