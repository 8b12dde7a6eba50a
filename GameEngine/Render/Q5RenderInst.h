// Placeholder of the draw record until the render pipeline lands: what an
// effect reads of one render instance (its interfaces by slot, its render
// states, its vertex buffers, its index buffer and its draw calls).
#pragma once

#include <vector>

#include "Render/Q5RenderStateBlock.h"

class Q5EffectParameterInterface;
class Q5IndexBuffer;
class Q5VertexBuffer;

struct Q5RenderInst {
    struct DrawCall {
        unsigned int mPrimitiveType = 4;   // GL_TRIANGLES
        int          mStart = 0;
        int          mNumPrimitives = 0;
    };

    Q5EffectParameterInterface*  mpInterfaces[7] = {};
    Q5RenderStateBlock           mRenderState;
    std::vector<Q5VertexBuffer*> mVertexBuffers;
    Q5IndexBuffer*               mpIndexBuffer = nullptr;
    int                          mMinIndex = 0;
    int                          mMaxIndex = 0;
    std::vector<DrawCall>        mDrawCalls;
};
