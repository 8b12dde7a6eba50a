// Navigation cameras: an agent module that drives a camera agent by itself,
// keeping a target in view, orbiting it, following a camera track or taking a
// fixed position, and easing there. It is an animation of three values
// (position, rotation, field of view) applied to its own agent under an
// internal controller of low priority, so cut-scene cameras override it.
#pragma once

#include "Animation/AnimOrChore.h"
#include "Animation/Animation.h"
#include "Animation/PlaybackController.h"
#include "Animation/SingleValue.h"
#include "Containers/DCArray.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/Polar.h"
#include "Foundation/Quaternion.h"
#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "ObjectModel/EnumBase.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/ObjOwner.h"
#include "Scene/Agent.h"

class Camera;
class ChoreAgentInst;
class PropertySet;

// Owns, as object data, the chore agent instance of a track given as a chore.
class NavCam : public Animation, public ListNode<NavCam, 0>, public ObjOwner {
public:
    struct EnumMode : public EnumBase {
        enum : int {
            eNone = 1, eLookAt = 2, eOrbit = 3, eAnimation_Track = 4, eAnimation_Time = 5,
            eAnimation_Pos_ProceduralLookAt = 6, eScenePosition = 7, eDynamicConversationCamera = 8,
        };
        int mVal = eLookAt;
        bool operator==(const EnumMode& o) const { return mVal == o.mVal; }
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    NavCam();
    NavCam(const NavCam&) = delete;
    NavCam& operator=(const NavCam&) = delete;
    ~NavCam() override;

    // Cameras come from their own pool, "NavCam".
    static void* operator new(size_t size);
    static void  operator delete(void* p);
    static void* operator new(size_t, void* place) { return place; }
    static void  operator delete(void*, void*) {}

    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    static void UpdateNavCams();
    static void ResetNavCams();
    static NavCam* Get(Agent* agent);

    void SetAgent(Ptr<Agent> agent);
    void Settle(bool settle);
    void PeriodicCall();
    void Update();
    // The track time at which the point lies nearest the track camera's view axis.
    float GetTrackTime(const Vector3& point);

    // ---- Key setters
    void SetMode(const EnumMode& mode) { mMode = mode; }
    void SetHomePosition(const Vector3& p) { mHomePos = p; }
    void SetHorizontalTriggerPercentage(const float& v) { mHorizontalTriggerPercentage = v; }
    void SetVerticalTriggerPercentage(const float& v) { mVerticalTriggerPercentage = v; }
    void SetTargetAgent(const String& name) { mTargetAgentName = name; mbTargetResolved = false; }
    void SetTargetAgentNode(const String& name) { mTargetNodeName = name; mbTargetResolved = false; }
    void SetTargetOffset(const Vector3& v) { mTargetOffset = v; }
    void SetAnimation(const AnimOrChore& anim);
    void SetAnimationTime(const float& t);
    void SetDampenValue(const float& v) { mDampenValue = v; }
    void SetInterestingAgents(const DCArray<String>& names) { mInterestingAgents = names; }
    void SetResetOnActivate(const bool& on) { mbResetOnActivate = mbSettlePending = on; }
    void SetOrbitRelative(const bool& on) { mbOrbitRelative = on; }
    void SetDynamicConversationReferenceAgent(const String& name) { mDynamicReferenceAgent = name; }
    void SetDynamicConversationDistance(const float& d) { mDynamicDistance = d; }
    void SetAlwaysActive(const bool& on) { mbAlwaysActive = on; }
    void SetOrbitOffset(const Polar& offset);
    void SetOrbitMin(const Polar& p) { mOrbitMin = p; mOrbitFlags |= 0x1; }
    void SetOrbitMax(const Polar& p) { mOrbitMax = p; mOrbitFlags |= 0x2; }

    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static const Symbol kNavModeKeyName, kHomePos, kTriggerHorizontal, kTriggerVertical, kTargetAgentName,
        kTargetAgentNodeName, kTargetAgentOffset, kAnimationName, kAnimationTime, kDampen, kInteresetingAgents,
        kResetOnActivate, kOrbitRelative, kDynamicConversationReferenceAgent, kDynamicConversationDistance,
        kAlwaysActive, kOrbitOffset, kOrbitMin, kOrbitMax;

    using List = LinkedListBase<NavCam, 0>;
    static List smNavCamList;

    Ptr<Agent> mpAgent;
    EnumMode   mMode;
    Vector3    mHomePos;
    WeakPtr<Agent> mpTarget;
    Vector3    mTargetOffset;
    bool       mbMoving = false;
    AnimOrChore mhNavCamAnim;
    float      mAnimationTime = 0.0f;
    float      mHorizontalTriggerPercentage = 0.25f;
    float      mVerticalTriggerPercentage = 0.25f;
    float      mDampenValue = 5.0f;
    Polar      mOrbitPos{1.0f, 0.0f, 0.0f};
    Polar      mOrbitMax{1.0f, 0.0f, 0.0f};
    Polar      mOrbitMin{1.0f, 0.0f, 0.0f};
    float      mMinMoveAmount = 0.1f;
    float      mMinRotateAmount = 1.5f;
    bool       mbOrbitRelative = false;

    String  mTargetAgentName, mTargetNodeName;
    bool    mbTargetResolved = false;
    Camera* mpCamera = nullptr;
    Ptr<PlaybackController> mpController;
    SingleValue<Vector3>*           mpPosValue = nullptr;
    SingleValue<Quaternion>*        mpRotValue = nullptr;
    SingleContributionValue<float>* mpFOVValue = nullptr;
    DCArray<String> mInterestingAgents;
    bool    mbAlwaysActive = false;
    bool    mbResetOnActivate = true;
    bool    mbSettlePending = true;
    Animation* mpTrack = nullptr;
    ChoreAgentInst* mpTrackInst = nullptr;   // the track when it is a chore's role; object data
    AnimationValueInterfaceBase* mpTrackPos = nullptr;
    AnimationValueInterfaceBase* mpTrackRot = nullptr;
    AnimationValueInterfaceBase* mpTrackFOV = nullptr;
    String  mDynamicReferenceAgent;
    float   mDynamicDistance = 2.0f;
    int     mOrbitFlags = 0;
    Polar   mPendingOrbitOffset{1.0f, 0.0f, 0.0f};

private:
    void DropTrack();
    // Sets the internal controller's time and, for a chore track, its role's.
    void SetTrackTime(float time);
};

inline void PtrModifyRefCount(NavCam*, int) {}
