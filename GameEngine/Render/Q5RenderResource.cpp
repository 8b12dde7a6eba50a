// The resource lists and the video-memory total.
#include "Render/Q5RenderResource.h"

Q5RenderResource::List Q5RenderResource::smResourceList;
Q5RenderResource::List Q5RenderResource::smPendingResourceList;
uint32_t Q5RenderResource::smTotalEstimatedVramUsage = 0;
int      Q5RenderResource::smDeviceReset = 0;

void Q5RenderResource::List::Append(Q5RenderResource* r) {
    r->mpPrev = mpTail;
    r->mpNext = nullptr;
    if (mpTail) mpTail->mpNext = r;
    else mpHead = r;
    mpTail = r;
    ++mCount;
}

void Q5RenderResource::List::Remove(Q5RenderResource* r) {
    if (r->mpPrev) r->mpPrev->mpNext = r->mpNext;
    else mpHead = r->mpNext;
    if (r->mpNext) r->mpNext->mpPrev = r->mpPrev;
    else mpTail = r->mpPrev;
    r->mpPrev = r->mpNext = nullptr;
    --mCount;
}

bool Q5RenderResource::List::Contains(const Q5RenderResource* r) const {
    for (const Q5RenderResource* p = mpHead; p; p = p->mpNext)
        if (p == r) return true;
    return false;
}

Q5RenderResource::Q5RenderResource() {
    mbPending = smDeviceReset > 0;
    (mbPending ? smPendingResourceList : smResourceList).Append(this);
}

Q5RenderResource::~Q5RenderResource() {
    (mbPending ? smPendingResourceList : smResourceList).Remove(this);
    smTotalEstimatedVramUsage -= mEstimatedVramUsage;
}

void Q5RenderResource::SetEstimatedVramUsage(unsigned int bytes) {
    smTotalEstimatedVramUsage += bytes - mEstimatedVramUsage;
    mEstimatedVramUsage = bytes;
}

void Q5RenderResource::AddEstimatedVramUsage(unsigned int bytes) {
    smTotalEstimatedVramUsage += bytes;
    mEstimatedVramUsage += bytes;
}
