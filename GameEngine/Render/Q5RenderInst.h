// One draw of one piece of geometry with one effect: its parameter interfaces
// by slot, its render states, its vertex streams, index buffer and draw calls.
// Instances and their lists live in the per-frame render arena; lists are
// intrusive and newest first.
#pragma once

#include <cstdint>

#include "Render/Q5RenderStateBlock.h"

class Q5Effect;
class Q5EffectParameterInterface;
class Q5IndexBuffer;
class Q5VertexBuffer;
class RenderObjectInterface;

// GL's primitive numbering: 4 triangle list, 5 triangle strip, 6 fan.
enum Q5PrimitiveMode : unsigned int { eQ5Primitive_TriangleList = 4, eQ5Primitive_TriangleStrip = 5 };

struct Q5RenderStream {
    Q5VertexBuffer* mpVertexBuffer = nullptr;
    Q5RenderStream* mpNext = nullptr;
};

struct Q5RenderDrawCall {
    // Counts from files can pass 16 bits, so both are stored whole.
    int               mStart = 0;
    int               mNumPrimitives = 0;
    unsigned int      mPrimitiveType = eQ5Primitive_TriangleList;
    Q5RenderDrawCall* mpNext = nullptr;
};

struct Q5RenderInst {
    enum { kNumInterfaces = 7 };

    Q5RenderInst() : mRenderState(Q5RenderStateBlock::kDefault) {}

    // Each allocates its record in the render arena; false when the arena is full.
    bool DrawPrimitive(unsigned int mode, int start, int numPrimitives);
    bool AddStream(Q5VertexBuffer* buffer);
    void SetIndexStream(Q5IndexBuffer* buffer) { mpIndexBuffer = buffer; }
    void SetIndexRange(unsigned int minIndex, unsigned int maxIndex) {
        mMinIndex = minIndex;
        mMaxIndex = maxIndex;
    }
    // The vertex count the device is told about: highest - lowest + 1 (0 when reversed).
    int GetVertexCount() const { return mMaxIndex >= mMinIndex ? int(mMaxIndex - mMinIndex + 1) : 0; }

    // The OR of the variance words of the present interfaces.
    unsigned int CommitParameters() const;
    // Sends the draw calls to the device, through the index buffer when there is one.
    void SendDrawCalls() const;

    RenderObjectInterface*      mpRenderObject = nullptr;
    Q5Effect*                   mpEffect = nullptr;
    Q5EffectParameterInterface* mpInterfaces[kNumInterfaces] = {};
    Q5RenderStateBlock          mRenderState;
    float                       mDepth = 0.0f;     // sort key of the depth pre-pass
    Q5RenderDrawCall*           mpDrawCalls = nullptr;
    Q5RenderStream*             mpStreams = nullptr;
    Q5IndexBuffer*              mpIndexBuffer = nullptr;
    unsigned int                mMinIndex = 0;
    unsigned int                mMaxIndex = 0xFFFF;
    Q5RenderInst*               mpNext = nullptr;
};
