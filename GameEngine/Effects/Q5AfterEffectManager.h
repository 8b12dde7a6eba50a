// The after-effect state a scene hands its settings to before it renders.
// Plain statics until the after-effect chain is built.
#pragma once

#include "Containers/Deque.h"
#include "Foundation/Color.h"

class Q5AfterEffect;

class Q5AfterEffectManager {
public:
    // Empty on this device: the chain is prepared only above pixel-shader version 2.
    static inline Deque<Q5AfterEffect*> mAfterEffectQueue;
    static inline Deque<Q5AfterEffect*> m3DAfterEffectQueue;
    static inline float m2DShadowIntensityB = 0.0f;
    static inline float m2DShadowIntensityC = 0.0f;
    static inline Color mFXColorTint{1.0f, 0.0f, 0.0f, 1.0f};   // red at start-up
    static inline float mFXColorOpacity = 0.0f;
    static inline float mFXLevelsBlackPoint = 0.0f;
    static inline float mFXLevelsWhitePoint = 0.0f;
    static inline float mFXIntensity = 0.0f;
    static inline bool  mFXCartoonEnabled = false;
    static inline float mDimSelectionAmount = 0.0f;
    static inline float mOutlineDistanceFader = 0.0f;
    static inline float mOutineMaxZ = 0.0f;
    static inline float mOutineMinZ = 0.0f;
};
