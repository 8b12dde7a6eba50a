// Reading value bodies.
#include "Animation/AnimationValueSerializeContext.h"

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

bool AnimationValueSerializeContext::SerializeObject(void* obj, const MetaClassDescription* desc) {
    if (!mpStream || !obj || !desc) return false;
    const bool ok = PerformMetaSerialize(mpStream, obj, desc);
    return ok && mpStream->GetErrorBits() == 0;
}

void* AnimationValueSerializeContext::Allocate(int n) {
    if (!mpBuffer || n < 0) return nullptr;
    const int64_t rounded = ((int64_t)n + 3) & ~int64_t(3);
    if (rounded > (int64_t)mSize - mUsed) return nullptr;
    void* p = mpBuffer + mUsed;
    mUsed += (int)rounded;
    return p;
}
