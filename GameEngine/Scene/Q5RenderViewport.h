// A pixel rectangle with its depth values; the device sends the far value to GL
// first. A scene's viewport module gives its rectangle as one.
#pragma once

class Q5RenderViewport {
public:
    int   mWidth = 0;
    int   mHeight = 0;
    int   mX = 0;        // left
    int   mY = 0;        // bottom
    float mMinZ = 0.0f;  // near value
    float mMaxZ = 0.0f;  // far value
    int   mReserved = 0;   // not compared

    Q5RenderViewport() = default;
    Q5RenderViewport(int width, int height, int x, int y, float minZ, float maxZ)
        : mWidth(width), mHeight(height), mX(x), mY(y), mMinZ(minZ), mMaxZ(maxZ) {}

    bool operator==(const Q5RenderViewport& o) const {
        return mWidth == o.mWidth && mHeight == o.mHeight && mX == o.mX && mY == o.mY && mMinZ == o.mMinZ &&
               mMaxZ == o.mMaxZ;
    }
    bool operator!=(const Q5RenderViewport& o) const { return !(*this == o); }
};
