// The render device as the engine's frame and the scenes see it, until the
// device itself is built: the frame operations (placeholder bodies in
// Game/EngineStubs.cpp) and plain statics with neutral values.
#pragma once

#include "Game/GameWindowRect.h"

class RenderDevice {
public:
    static bool Initialize(unsigned long window);
    static void Shutdown();
    static void ReleaseCursorObjects();
    static void ResetStats();
    static void ClearAll();
    static void BeginFrame();
    static bool BeginScene();
    static void EndScene();
    static void Present();
    static void EndFrame();
    static void GetBackBufferResolution(unsigned long& width, unsigned long& height);
    // (0, 0, width, height) of the back buffer, turned for orientations 2 and 3.
    static CRect GetCurrentLogicalScreen();
    static void DrawCursor();
    static void UpdateDeviceOrientation();
    static bool mbReInitializeDevice;
    static bool mbEnableRendering;
    // Frames still to skip before presenting.
    static int  mRenderDelayFrames;
    static int  mCurrentDeviceOrientation;

    // The game content is drawn at a forced aspect ratio inside the screen.
    static inline bool sbForceAspectRatio = false;
    // The current viewport in the logical screen orientation.
    static inline CRect smLogicalViewport;
    // The forced content aspect ratio (used while sbForceAspectRatio is set).
    static inline float smGameContentAspectRatio = 4.0f / 3.0f;

    static CRect GetCurrentLogicalViewport() { return smLogicalViewport; }
    static float GetGameContentAspectRatio() { return smGameContentAspectRatio; }
};
