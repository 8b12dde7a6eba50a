// The walk animator: an agent module that keeps four looping background
// animations (idle, face idle, eyes, talking idle) playing and blends the
// forward (walk) animation in and out from the agent's measured motion.
#pragma once

#include "Animation/AnimOrChore.h"
#include "Animation/PlaybackController.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "Foundation/Quaternion.h"
#include "Foundation/String.h"
#include "Foundation/TRect.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class Animation;
class AnimationValueInterfaceBase;
class PropertySet;
class WalkBoxes;

class WalkAnimator : public ListNode<WalkAnimator, 0> {
public:
    WalkAnimator();
    WalkAnimator(const WalkAnimator&) = delete;
    WalkAnimator& operator=(const WalkAnimator&) = delete;
    ~WalkAnimator();

    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    static void UpdateWalkAnimators(float dt);
    static void UseCurrentPriorities();
    static void UsePrioritiesVer2();
    // The agent's walk animator, or null.
    static WalkAnimator* Get(Agent* agent);

    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    void Update(float dt);
    void Reset() { mbReset = true; }
    void EnableQueryWalkForward(bool on);
    Vector3 GetCurrentWalkVelocity();
    void SetHidden(bool hidden);
    Agent* GetShadowAgent() const;
    void KillAnimations();

    Animation* GetForwardAnimation() const { return mpForwardAnimation; }
    PlaybackController* GetForwardController() const { return mpForwardController; }
    float GetTurnDampen() const { return mTurnDampen; }

    // ---- Key setters
    void SetForwardAnimation(const AnimOrChore& value);
    void SetIdleScaleRange(const TRange<float>& range) { mIdleScaleRange = range; }
    void SetIdleForceStart(const float& t) { mIdleForceStart = t; }
    void SetEyeLookAt(const Handle<PropertySet>& props);
    void SetShadow(const Handle<PropertySet>& props);
    void SetAnimationSet(const Set<String>& names);
    void SetIdleAnimation(const AnimOrChore& value);
    void SetFaceIdleAnimation(const AnimOrChore& value);
    void SetEyeAnimation(const AnimOrChore& value);
    void SetTalkAnimation(const AnimOrChore& value);
    void SetTalking(const bool& talking);
    void SetBlendAnimations(const bool& on) { mbBlendAnimations = on; }
    void SetFadeInTime(const float& t) { mFadeInTime = t; }
    void SetFadeOutTime(const float& t) { mFadeOutTime = t; }
    void SetWalkBoxes(const Handle<WalkBoxes>& boxes);
    void SetLookAtNodePosition(const Vector3& position);
    void SetTurnDampen(const float& rate) { mTurnDampen = rate; }
    void SetUseForwardScaleMinClamp(const bool& on) { mbUseForwardScaleMinClamp = on; }
    void SetForwardScaleMinClamp(const float& clamp) { mForwardScaleMinClamp = clamp; }
    void SetWalkSpeedScale(const float& scale) { mWalkSpeedScale = scale; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static constexpr int kIdlePriority = -1000;
    static constexpr int kFaceIdlePriority = -1001;
    static constexpr int kTalkPriority = 10000;
    static constexpr int kForwardPriority2 = -549;
    static constexpr int kEyePriority2 = -548;
    static int kForwardPriority;
    static int kEyePriority;
    static int kWalkAnimatorFlags;

    static const Symbol kForwardKeyName, kIdleKeyName, kFaceIdleKeyName, kEyeAnimKeyName, kTalkAnimKeyName,
        kTalkingKeyName, kBlendAnimsKeyName, kFadeInTimeKeyName, kFadeOutTimeKeyName, kAnimationSet,
        kWalkBoxesName, kLookAtNodeKeyName, kLookAtNodePositionKeyName, kShadowProps, kTurnDampen, kIdleScaleRange,
        kIdleForceStart, kEyeLookAtProps, kEyeLookAtPosition, kUseForwardScaleMinClamp, kForwardScaleMinClamp,
        kWalkSpeedScale;

    using List = LinkedListBase<WalkAnimator, 0>;
    static List msWalkAnimatorList;

    Ptr<Agent>              mpAgent;
    Ptr<PlaybackController> mpIdleController;
    Ptr<PlaybackController> mpFaceIdleController;
    Ptr<PlaybackController> mpEyeController;
    Ptr<PlaybackController> mpTalkController;
    Ptr<PlaybackController> mpForwardController;
    Vector3                 mPrevPos;
    Quaternion              mPrevQuat;
    TRange<float>              mIdleScaleRange;
    float                   mIdleForceStart = 0.0f;

private:
    enum Slot { eIdle, eFaceIdle, eEye };
    void SetSlotAnimation(Slot slot, const AnimOrChore& value);
    Ptr<PlaybackController> StartLoop(AnimOrChore& ref, const AnimOrChore& value, int priority, int chorePriority,
                                      bool randomStart);
    void PlayTalkAnimation(const AnimOrChore& value);
    void EndController(Ptr<PlaybackController>& c);
    void RemoveFromAgent();

    AnimOrChore mIdleAnim, mFaceIdleAnim, mForwardAnim, mEyeAnim, mTalkAnim;
    Animation*  mpForwardAnimation = nullptr;
    AnimationValueInterfaceBase* mpForwardSpeed = nullptr;
    HandleLock<WalkBoxes> mhWalkBoxes;
    bool  mbReset = false;
    bool  mbBlendAnimations = true;
    bool  mbSavedActive = false;
    float mSavedContribution = 0.0f;
    bool  mbUseForwardScaleMinClamp = false;
    float mForwardScaleMinClamp = 0.0f;
    float mWalkSpeedScale = 1.0f;
    float mTurnDampen = 0.0f;
    float mFadeInTime = 0.0f;
    float mFadeOutTime = 0.0f;
};

inline void PtrModifyRefCount(WalkAnimator*, int) {}
