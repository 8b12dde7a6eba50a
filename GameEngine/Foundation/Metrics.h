// Frame timing and engine-wide metrics. NewFrame, once per loop, advances
// the frame counter and turns the measured time since the previous frame
// into the game's frame time: clamped, overridden, scaled and paused.
#pragma once

class Metrics {
public:
    // Starts the millisecond clock used for frame times.
    static void Initialize();
    // The argument has no effect.
    static void NewFrame(float);

    // The game-speed factor, clamped to 0..10; restarts the frame timing.
    static void SetFrameScale(float scale);
    static void SetQuantizationFPS(float fps) { mQuantizationFPS = fps; }
    static void SetQuantizationNoise(float noise) { mQuantizationNoise = noise; }
    static void ResetScriptGarbageCollectStats();

    // The platform's pause state and the clock (seconds), injected so that
    // Metrics needs neither the platform object nor real time in tests.
    static void SetIsPausedQuery(bool (*isPaused)());
    static void SetClock(double (*seconds)());

    static bool  mbUseTimeGetTime;       // frame times in whole milliseconds
    static int   mFrameNum;              // 1 in the first loop
    static float mFrameTime;             // seconds, scaled and clamped
    static float mActualFrameTime;       // seconds, as measured
    static float mAverageFrameTime;
    static float mTotalTime;             // sum of the frame times
    static float mScale;
    static bool  mbReset;
    static float mNextFrameTime;         // one frame's time when >= 0, then cleared
    static float mFixedFrameTime;        // every frame's time when > 0
    static bool  mbQuantizedFrame;       // stop-motion holds its pose this frame
    static float mQuantizationFPS;
    static float mQuantizationNoise;     // jitter of the stop-motion interval, as a fraction
    static float mSoftwareSkinningTime;  // milliseconds
    static int   mScriptGarbageCollectCount;
    static float mScriptGarbageCollectTime;
};
