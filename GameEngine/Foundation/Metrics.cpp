// Frame timing.
#include "Foundation/Metrics.h"

#include <cmath>
#include <cstdlib>

#include "Foundation/TimeStamp.h"

bool  Metrics::mbUseTimeGetTime = false;
int   Metrics::mFrameNum = 0;
float Metrics::mFrameTime = 0.0f;
float Metrics::mActualFrameTime = 0.0f;
float Metrics::mAverageFrameTime = 0.0f;
float Metrics::mTotalTime = 0.0f;
float Metrics::mScale = 1.0f;
bool  Metrics::mbReset = true;
float Metrics::mNextFrameTime = -1.0f;
float Metrics::mFixedFrameTime = 0.0f;
bool  Metrics::mbQuantizedFrame = false;
float Metrics::mQuantizationFPS = 24.0f;
float Metrics::mQuantizationNoise = 0.25f;
float Metrics::mSoftwareSkinningTime = 0.0f;
int   Metrics::mScriptGarbageCollectCount = 0;
float Metrics::mScriptGarbageCollectTime = 0.0f;

namespace {

double SystemSeconds() {
    static const TimeStamp sStart;
    return sStart.Elapsed();
}

bool   NotPaused() { return false; }

bool   (*sIsPaused)() = &NotPaused;
double (*sClock)() = &SystemSeconds;
double sLastFrame = 0.0;
double sLastMilliseconds = 0.0;
float  sStopMotionTime = 0.0f;      // game time since the held pose last advanced
float  sStopMotionInterval = 0.0f;

constexpr float kMaxFrameTime = 0.2f;
constexpr float kDropFrameTime = 5.0f;   // longer gaps (a stall, a debugger) count as nothing
constexpr float kAverageWeight = 0.1f;

// A clock restarted under us (TimeStamp::ResetAll on resume) counts from its
// restart, rather than giving a negative time that stalls the frames until it
// catches up with the time spent suspended.
float MeasureFrame() {
    const double now = sClock();
    if (now < sLastFrame) {
        sLastFrame = 0.0;
        sLastMilliseconds = 0.0;
    }
    if (Metrics::mbUseTimeGetTime) {
        const double ms = std::floor(now * 1000.0);
        const double dt = (ms - sLastMilliseconds) / 1000.0;
        sLastMilliseconds = ms;
        sLastFrame = now;
        return float(dt);
    }
    const double dt = now - sLastFrame;
    sLastFrame = now;
    sLastMilliseconds = std::floor(now * 1000.0);
    return float(dt);
}

// A pose is held until the stop-motion interval (1 / fps, jittered by the
// noise fraction) has passed in game time.
void UpdateStopMotion(float frameTime) {
    if (Metrics::mQuantizationFPS <= 0.0f) {
        Metrics::mbQuantizedFrame = false;
        return;
    }
    sStopMotionTime += frameTime;
    if (sStopMotionTime < sStopMotionInterval) {
        Metrics::mbQuantizedFrame = true;
        return;
    }
    Metrics::mbQuantizedFrame = false;
    // Carry the overshoot so that the long-run rate is the configured one.
    sStopMotionTime -= sStopMotionInterval;
    const float jitter = (float(rand()) / float(RAND_MAX)) * 2.0f - 1.0f;
    sStopMotionInterval = (1.0f + Metrics::mQuantizationNoise * jitter) / Metrics::mQuantizationFPS;
    if (sStopMotionTime > sStopMotionInterval) sStopMotionTime = 0.0f;
}

}  // namespace

void Metrics::Initialize() {
    sLastFrame = sClock();
    sLastMilliseconds = std::floor(sLastFrame * 1000.0);
}

void Metrics::NewFrame(float) {
    ++mFrameNum;
    mActualFrameTime = MeasureFrame();

    float t = mActualFrameTime;
    if (t > kDropFrameTime)
        t = 0.0f;
    else if (t > kMaxFrameTime)
        t = kMaxFrameTime;
    if (mNextFrameTime >= 0.0f) {
        t = mNextFrameTime;
        mNextFrameTime = -1.0f;
    } else if (mFixedFrameTime > 0.0f) {
        t = mFixedFrameTime;
    }
    t *= mScale;
    if (sIsPaused()) t = 0.0f;

    mFrameTime = t;
    mTotalTime += t;
    if (mbReset) {
        mAverageFrameTime = t;
        mbReset = false;
    } else {
        mAverageFrameTime += (t - mAverageFrameTime) * kAverageWeight;
    }
    UpdateStopMotion(t);
}

void Metrics::SetFrameScale(float scale) {
    mScale = !(scale >= 0.0f) ? 0.0f : scale > 10.0f ? 10.0f : scale;   // NaN -> 0
    mbReset = true;
}

void Metrics::ResetScriptGarbageCollectStats() {
    mScriptGarbageCollectCount = 0;
    mScriptGarbageCollectTime = 0.0f;
}

void Metrics::SetIsPausedQuery(bool (*isPaused)()) { sIsPaused = isPaused ? isPaused : &NotPaused; }

void Metrics::SetClock(double (*seconds)()) { sClock = seconds ? seconds : &SystemSeconds; }
