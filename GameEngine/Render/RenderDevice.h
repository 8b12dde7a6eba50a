// The render device's values that scenes and cameras read, until the device
// itself is built: plain statics with neutral values.
#pragma once

// An integer rectangle {left, top, right, bottom} in pixels.
struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
};

class RenderDevice {
public:
    // The game content is drawn at a forced aspect ratio inside the screen.
    static inline bool sbForceAspectRatio = false;
    // Frames still to skip before presenting.
    static inline int mRenderDelayFrames = 0;
    // The current viewport in the logical screen orientation.
    static inline CRect smLogicalViewport;
    // The forced content aspect ratio (used while sbForceAspectRatio is set).
    static inline float smGameContentAspectRatio = 4.0f / 3.0f;

    static CRect GetCurrentLogicalViewport() { return smLogicalViewport; }
    static float GetGameContentAspectRatio() { return smGameContentAspectRatio; }
};
