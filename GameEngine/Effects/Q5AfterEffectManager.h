// The after-effect chain: full-screen post-processing effects with the
// off-screen buffers they read and write. On this device it stays dormant (the
// device prepares it only above pixel-shader version 2 and reports version 1);
// what every frame uses are the scene-wide settings below, which scenes write
// and the screen-space parameter interface reads.
#pragma once

#include <cstdint>
#include <vector>

#include "Containers/Deque.h"
#include "Containers/LinkedListBase.h"
#include "Effects/Q5EffectTypes.h"
#include "Foundation/Color.h"
#include "ObjectModel/Handle.h"

class Camera;
class Q5EffectBinary;
class Scene;

// Buffer types 0 to 17 (0 the scene image); 19 is named as a second input by the blurs.
enum Q5AfterEffectBufferType : int {};

class Q5AfterEffect : public ListNode<Q5AfterEffect, 0> {
public:
    // Joins the global list.
    explicit Q5AfterEffect(const Handle<Q5EffectBinary>& effect);
    ~Q5AfterEffect();
    Q5AfterEffect(const Q5AfterEffect&) = delete;
    Q5AfterEffect& operator=(const Q5AfterEffect&) = delete;

    int GetEffectType() const;

    static LinkedListBase<Q5AfterEffect, 0> smAfterEffectsList;

    Handle<Q5EffectBinary>               mhEffect;
    std::vector<Q5AfterEffectBufferType> mInputs;
    std::vector<Q5AfterEffectBufferType> mOutputs;
    int                                  mUnused = 0;
};

class Q5AfterEffectChainNode {
public:
    Q5AfterEffectChainNode() = default;
    ~Q5AfterEffectChainNode();
    Q5AfterEffectChainNode(const Q5AfterEffectChainNode&) = delete;
    Q5AfterEffectChainNode& operator=(const Q5AfterEffectChainNode&) = delete;

    std::vector<Q5AfterEffectChainNode*> mChildren;   // owned
};

class Q5AfterEffectManager {
public:
    enum EffectType : int {};

    static bool PrepareAfterEffects();
    static Q5AfterEffect* PrepareAfterEffect(Q5EffectType type);
    static Q5AfterEffect* GetAfterEffect(Q5EffectType type);
    static void ActivateEffect(EffectType effect, bool on);
    static void ReleaseAllAfterEffect();
    static void ReleaseResources();
    // A scene's settings (and its camera's colour and levels) before it draws.
    static void TakeSceneSettings(const Scene* scene, const Camera* camera);

    // Empty on this device: the chain is prepared only above pixel-shader version 2.
    static inline Deque<Q5AfterEffect*> mAfterEffectQueue;
    static inline Deque<Q5AfterEffect*> m3DAfterEffectQueue;
    static inline Q5AfterEffectChainNode* mCurrentChain[10] = {};
    static inline Q5AfterEffectChainNode* mCurrent3DChain[10] = {};
    static inline int      numEffects = 0;
    static inline uint32_t mActiveEffects = 0;   // bit n for effect n
    // Owned; never made while the chain is dormant.
    static inline void* mpFullScreenQuad = nullptr;
    static inline void* mpOrthoCamera = nullptr;

    // ---- Scene-wide settings
    static inline Color mFXColorTint{1.0f, 0.0f, 0.0f, 1.0f};   // red at start-up
    static inline float mFXColorOpacity = 0.5f;
    static inline float mFXLevelsBlackPoint = 0.0f;
    static inline float mFXLevelsWhitePoint = 1.0f;
    static inline float mFXIntensity = 1.0f;
    static inline bool  mFXCartoonEnabled = false;
    static inline float m2DShadowIntensityB = 0.0f;
    static inline float m2DShadowIntensityC = 0.0f;
    static inline float mDimSelectionAmount = 0.0f;   // nothing changes it
    static inline float mOutineMinZ = 0.0f;
    static inline float mOutineMaxZ = 3.0f;
    static inline float mOutlineDistanceFader = 1.0f;
};
