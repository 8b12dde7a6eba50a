// The clock and volume knob of one playing thing: time within a length,
// looping, speed, contribution, priority, fades and play state, in trees of
// parent and child controllers. All controllers sit in one list advanced once
// per frame; the update pass deletes those whose count has dropped to zero.
#pragma once

#include <cstdint>

#include "Containers/Callbacks.h"
#include "Containers/DCArrayNM.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/GPool.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaOperationDescription.h"
#include "ObjectModel/ObjOwner.h"

class AnimationMixerValueInfo;
class Scene;

class PlaybackController : public ObjOwner, public ListNode<PlaybackController, 0> {
public:
    enum FadeStyleT { eFadeLinear = 0, eFadeEased = 1 };

    enum : uint32_t {
        eNoPose = 0x1,
        eDriven = 0x2,               // time and contribution set by its owner, not by Advance
        eJustStarted = 0x4,
        eEndReached = 0x8,
        eActive = 0x10,              // own active
        ePaused = 0x20,
        eLooping = 0x40,
        eTimeFromParent = 0x100,
        eFadingIn = 0x400,
        eFadingOut = 0x800,
        eFading = 0x1000,
        eScriptLocked = 0x2000,
        eCompleted = 0x4000,
        eVoice = 0x8000,
        eNoTimeSync = 0x20000,       // advances by the real frame time
        eMusic = 0x40000,
        ePauseAtEnd = 0x80000,
        eDrift = 0x100000,
        eAmbient = 0x200000,
        eTimeSet = 0x400000,         // the time jumped (sounds resynchronise)
        ePauseAtFadeEnd = 0x2000000,
        eCachedActive = 0x4000000,   // effectively active
        eLineSkipped = 0x8000000,
    };

    PlaybackController();
    ~PlaybackController() override;

    static void* operator new(size_t size);
    static void  operator delete(void* block);
    static void* operator new(size_t, void* place) { return place; }
    static void  operator delete(void*, void*) {}
    static GPool& smMyGPool;   // never destroyed: blocks may be freed by objects outliving the statics

    using List = LinkedListBase<PlaybackController, 0>;
    static List msPlaybackControllerList;

    // ---- Naming and setup
    void SetName(const Symbol& name) { mName = name; }
    void SetLength(float length) { mLength = length; }
    void SetPriority(int priority);
    void AddMixedValue(AnimationMixerValueInfo* info);
    void RemoveMixedValue(AnimationMixerValueInfo* info);
    void LockResource(Ptr<HandleObjectInfo> info);
    void UnlockLockedResources();

    // ---- Time
    void SetTime(float t);
    void SetTimePercent(float p) { SetTime(p * mLength); }
    void SetTimeParent();
    float GetTimeScale() const;
    void SetTimeScale(float scale) { mTimeScale = scale; }
    Scene* GetScene() const;
    void SetScene(Scene* scene);
    PlaybackController* GetTopParent();

    // ---- Contribution and play state
    void SetContribution(float c);
    void Play();
    void Pause();
    void Stop();
    void Activated(bool active);
    void DoActivated(bool active);
    void DoPlaybackEnd();
    void DoPlaybackCompleted();
    bool IsPlaying() const { return (mFlags & (eCachedActive | eJustStarted)) != 0; }
    bool IsActive() const { return (mFlags & eCachedActive) != 0; }
    bool GetPaused() const;
    void ParentPlaybackComplete(PlaybackController* parent);
    void ParentActivate(PlaybackController* parent);

    // ---- Fades of the contribution, carried out by Advance
    void FadeTo(float time, float from, float to, bool pauseAtEnd, FadeStyleT style);
    void FadeOut(float time, FadeStyleT style);
    void FadeIn(float time, FadeStyleT style);
    static void Crossfade(Ptr<PlaybackController> out, Ptr<PlaybackController> in, float time, float target,
                          FadeStyleT style);

    // ---- Tree
    void SetParent(Ptr<PlaybackController> parent);
    void RemoveParent(PlaybackController* parent);
    PlaybackController* GetParent() const { return mpParent; }
    PlaybackController* GetFirstChild() const { return mpFirstChild; }
    PlaybackController* GetNextSibling() const { return mpNextSibling; }

    // ---- Per frame and global
    static void UpdatePlaybackControllers(float frameTime, float actualFrameTime);
    void Advance(float frameTime, float actualFrameTime);
    static void GarbageCollect();
    static void TerminateAll();
    // Marks the time of every top controller as jumped (the game loop resumed).
    static void SetTimeSetFlagOnTopParents();

    static MetaOpResult MetaOperation_ScriptLock(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_ScriptUnlock(void* pObj, const MetaClassDescription*,
                                                   const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_GetName(void* pObj, const MetaClassDescription*,
                                              const MetaMemberDescription*, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    // ---- State (read by mixers, sounds and chores)
    float    mCachedTime = 0.0f;
    float    mCachedContribution = 1.0f;
    float    mCachedMixerContribution = 0.0f;
    int      mPriority = 0;
    uint32_t mFlags = 0;
    Symbol   mName;
    int      mRefCount = 0;
    float    mLength = 0.0f;
    float    mTime = 0.0f;
    float    mTimeScale = 1.0f;
    float    mContribution = 1.0f;
    int      mLoops = 0;
    float    mFadeStartTime = 0.0f;
    float    mFadeTime = 0.0f;
    float    mFadeFrom = 0.0f;
    float    mFadeTo = 0.0f;
    FadeStyleT mFadeStyle = eFadeLinear;

    Callbacks<PlaybackController> mPlaybackEndCallbacks;
    Callbacks<PlaybackController> mPlaybackCompletedCallbacks;
    Callbacks<PlaybackController> mActivatedCallbacks;
    Callbacks<PlaybackController> mFadeCompleteCallbacks;

    LinkedListBase<AnimationMixerValueInfo, 1> mMixedValues;

private:
    void _SetCachedTime(float t);
    void _SetCachedContribution(float c, bool notify);
    void _SetCachedMixerContribution(float m);
    void _SetCachedActive(bool active, bool force);
    void AdvanceFade(float candidateTime, float frameTime);
    static int  CollectWalk(bool advance, float frameTime, float actualFrameTime);

    DCArrayNM<Ptr<HandleObjectInfo>> mLockedResources;
    WeakPtr<Scene>                   mScene;
    Ptr<PlaybackController>          mpParent;
    Ptr<PlaybackController>          mpFirstChild;
    Ptr<PlaybackController>          mpNextSibling;

    static int smWalkDepth;           // update walks under way (collection waits for them)

public:
    // Times a controller's last reference went; a walk that sees it change
    // walks again, since the controller may lie behind it.
    static unsigned smReleasedCount;
};

// Counted pointers keep the count only: the update pass deletes at zero.
inline void PtrModifyRefCount(PlaybackController* c, int delta) {
    if ((c->mRefCount += delta) == 0) ++PlaybackController::smReleasedCount;
}
