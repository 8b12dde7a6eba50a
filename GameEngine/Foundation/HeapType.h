// Tags that callers pass with memory requests. Every heap of this platform
// serves all heap types from the main heap; the tags are kept for statistics.
#pragma once

enum HeapType : int {
    eHeapType_Default = 0,
};

enum AllocTypes : int {
    eAllocType_Default = 0,
};
