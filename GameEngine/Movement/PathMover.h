// The path mover: walks an agent to a position along a path found over its
// walk boxes, at the root-motion speed of its walk animation, producing the
// agent's absolute position and rotation as an animation routed to its mover.
#pragma once

#include "Animation/Animation.h"
#include "Animation/PlaybackController.h"
#include "Animation/SingleValue.h"
#include "Containers/Ptr.h"
#include "Foundation/Periodic.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"
#include "Movement/WalkPath.h"
#include "Scene/Agent.h"

class PathTo;
class WalkAnimator;

class PathMover : public Animation, public Periodic {
public:
    PathMover();
    PathMover(const PathMover&) = delete;
    PathMover& operator=(const PathMover&) = delete;
    ~PathMover() override;

    // The agent's path mover, made when missing and create is set.
    static PathMover* Get(Agent* agent, bool create);

    void SetAgent(Ptr<Agent> agent);
    Ptr<PlaybackController> PathToPos(const Vector3& target);
    // Takes ownership of the path.
    void SetPath(WalkPath* path);
    void StopPathing() { SetPath(nullptr); }
    bool IsPathing() const { return mpController && mpController->IsActive(); }
    void SetForwardAnimation(Animation* anim);
    void PeriodicCall() override;
    void ComputeCurrentPosAndQuat();

    WalkPath* GetPath() const { return mpPath.get(); }
    PlaybackController* GetController() const { return mpController; }

    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static constexpr float kDefaultTurnRate = 12.5f;
    static constexpr float kLookAhead = 0.01f;

    Ptr<Agent>              mpAgent;
    Ptr<WalkPath>           mpPath;   // owned: deleted by SetPath
    Ptr<PlaybackController> mpController;
    bool                    mbRun = false;
    float                   mScale = 1.0f;
    float                   mSpeed = 5.0f;
    float                   mDistanceAlongPath = 0.0f;
    float                   mMaxDistanceToTravel = 100000.0f;

private:
    WalkAnimator*                mpWalkAnimator = nullptr;
    PathTo*                      mpPathTo = nullptr;
    Animation*                   mpForwardAnimation = nullptr;
    Ptr<PlaybackController>      mpForwardController;
    AnimationValueInterfaceBase* mpForwardVelocity = nullptr;
    bool                         mbVerticalLook = false;
    Quaternion                   mTargetRotation;
    SingleValue<Vector3>*        mpPosValue = nullptr;
    SingleValue<Quaternion>*     mpRotValue = nullptr;
};

inline void PtrModifyRefCount(PathMover*, int) {}
