// One draw of textured geometry in an orthographic space: what the text
// object and the render utilities hand to the effects layer, which loads the
// effect and runs its passes over it.
#pragma once

#include "Foundation/Color.h"
#include "Foundation/Matrix.h"
#include "Foundation/Vector.h"

class HandleBase;
class Q5IndexBuffer;
class Q5Texture;
class Q5VertexBuffer;

struct Q5OverlayDraw {
    const void*     mpObject = nullptr;      // the render object drawn (its RenderObjectInterface), or null
    Q5Texture*      mpTexture = nullptr;     // diffuse texture
    Color           mColor{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4         mProjection;             // the orthographic camera's projection
    Vector3         mPosition{0.0f, 0.0f, 0.0f};
    Vector3         mScale{1.0f, 1.0f, 1.0f};
    int             mBlendMode = 1;          // RenderDevice::eBlendMode
    bool            mbDepthTest = false;
    Q5VertexBuffer* mpPositions = nullptr;
    Q5VertexBuffer* mpUVs = nullptr;
    Q5IndexBuffer*  mpIndices = nullptr;     // null: not indexed
    unsigned int    mPrimitive = 4;          // GL primitive mode
    int             mStart = 0;              // first index (or vertex)
    int             mNumPrimitives = 0;
    int             mMinIndex = 0;
    int             mMaxIndex = 0;
    int             mEffectType = 5;         // Text
    int             mEffectPass = -1;        // -1: every pass
    const HandleBase* mpEffectBinary = nullptr;   // a given effect instead of the type's
};

