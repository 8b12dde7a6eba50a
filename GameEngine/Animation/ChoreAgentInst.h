// One role of a playing chore bound to one agent: an animation whose values
// are mixers, one per target, fed by the role's resources under their own
// child controllers, which it keeps in step with the chore's time.
#pragma once

#include <cstdint>

#include "Animation/Animation.h"
#include "Animation/PlaybackController.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Map.h"
#include "Foundation/Service.h"
#include "ObjectModel/Handle.h"
#include "Scene/Skeleton.h"

class Agent;
class ChoreAgent;
class ChoreInst;
class ChoreResource;
class Node;

// Stand-ins for the agent's skeleton (tools and tests); unset, chores ask the
// agent's skeleton instance, and an agent without one has no joints.
struct ChoreSkeletonServices {
    Service<Node*(Agent* agent, const Symbol& joint)> mFindJointNode;
    Service<bool(Agent* agent)> mHasSkeleton;
    // The weight of a joint under a group filter; false when the skeleton has no such joint.
    Service<bool(Agent* agent, const Symbol& joint, const Map<String, float>& include, float& weight,
                 bool& matched)>
        mJointGroupWeight;
};
// The additional node of that name in the agent's skeleton instance, else its
// joint of that name; null without a skeleton instance.
Node* ChoreFindJointNode(Agent* agent, const Symbol& joint);
// The joint of that name in the agent's skeleton instance alone, or null.
Node* ChoreFindSkeletonJoint(Agent* agent, const Symbol& joint);

class ChoreAgentInst : public Animation, public ListNode<ChoreAgentInst, 0> {
public:
    struct SyncValue : public ListNode<SyncValue, 0> {
        enum { eTime = 0, eContribution = 1 };
        int                          mSyncType = eTime;
        Ptr<PlaybackController>      mpController;
        AnimationValueInterfaceBase* mpValue = nullptr;   // the control value, not counted
    };

    ChoreAgentInst() = default;
    ~ChoreAgentInst() override;

    void SetAgent(ChoreAgent* role, Agent* agent);
    void SetController(Ptr<PlaybackController> controller);
    void Update();
    // Puts the role at that time of its chore at once: the controller, and the
    // resource controllers that follow it or its time values, so the mixers
    // read the chore's values there without waiting for a frame.
    void SetTime(float time);
    // Hands a resource's value to the mixer of its target; false when refused.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value, float start,
                          float end);
    void PlaybackActivated(PlaybackController* controller);
    void PlaybackCompleted(PlaybackController* controller);
    void AddSyncValue(int type, PlaybackController* controller, AnimationValueInterfaceBase* value);

    Agent* GetAgent() const { return mpAgent; }
    ChoreAgent* GetChoreAgent() const { return mpChoreAgent; }
    ChoreResource* GetResource() const { return mpResource; }
    PlaybackController* GetResourceController() const { return mpResourceController; }
    const Ptr<PlaybackController>& GetController() const { return mpController; }
    int GetNumSyncValues() const { return mSyncValues.GetNumElements(); }

    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<ChoreAgentInst*>(this); }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    ChoreInst*              mpChoreInst = nullptr;
    ChoreAgent*             mpChoreAgent = nullptr;
    Ptr<Agent>              mpAgent;
    Ptr<PlaybackController> mpController;
    HandleLock<Skeleton>    mhSkeleton;
    ChoreResource*          mpResource = nullptr;
    Ptr<PlaybackController> mpResourceController;

private:
    friend class Chore;
    void DeleteSyncValues();
    bool IsSceneAgent() const;
    String ChoreName() const;

    LinkedListBase<SyncValue, 0> mSyncValues;
    int64_t                      mCameraLayerId = 0;   // unique per instance
    String                       mCameraLayerName;
};

inline void PtrModifyRefCount(ChoreAgentInst*, int) {}
