// Draw records and streams of a render instance, in the render arena.
#include "Render/Q5RenderInst.h"

#include "Effects/Q5EffectParameterInterface.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"

bool Q5RenderInst::DrawPrimitive(unsigned int mode, int start, int numPrimitives) {
    Q5RenderDrawCall* call = Q5RenderInstManager::smRenderHeap.NewNoDestruct<Q5RenderDrawCall>();
    if (!call) return false;
    call->mStart = start;
    call->mNumPrimitives = numPrimitives;
    call->mPrimitiveType = mode;
    call->mpNext = mpDrawCalls;
    mpDrawCalls = call;
    return true;
}

bool Q5RenderInst::AddStream(Q5VertexBuffer* buffer) {
    Q5RenderStream* stream = Q5RenderInstManager::smRenderHeap.NewNoDestruct<Q5RenderStream>();
    if (!stream) return false;
    stream->mpVertexBuffer = buffer;
    stream->mpNext = mpStreams;
    mpStreams = stream;
    return true;
}

unsigned int Q5RenderInst::CommitParameters() const {
    unsigned int variance = 0;
    for (const Q5EffectParameterInterface* i : mpInterfaces)
        if (i) variance |= i->GetVariance();
    return variance;
}

void Q5RenderInst::SendDrawCalls() const {
    if (mpIndexBuffer) {
        RenderDevice::SetIndexBuffer(mpIndexBuffer);
        for (const Q5RenderDrawCall* d = mpDrawCalls; d; d = d->mpNext)
            RenderDevice::DrawIndexedPrimitive(d->mPrimitiveType, int(mMinIndex), GetVertexCount(), d->mStart,
                                               d->mNumPrimitives);
    } else {
        for (const Q5RenderDrawCall* d = mpDrawCalls; d; d = d->mpNext)
            RenderDevice::DrawPrimitive(d->mPrimitiveType, d->mStart, d->mNumPrimitives);
    }
}
