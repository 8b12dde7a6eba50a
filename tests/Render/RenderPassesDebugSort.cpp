// The pass sort under the standard library's debug mode, which checks that the
// comparison is a strict weak ordering while it sorts. Only plain arrays cross
// this file's boundary, so its debug containers never meet the others'.
#define _GLIBCXX_DEBUG 1
#include <algorithm>

#include "Render/Q5RenderInstManager.h"

bool DebugCheckedSort(Q5RenderInst** first, int count) {
    std::sort(first, first + count, Q5RenderInstManager::RenderInstSort);
    return std::is_sorted(first, first + count, Q5RenderInstManager::RenderInstSort);
}
