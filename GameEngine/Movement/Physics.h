// Scripted ballistic moves of agents: constant velocity or a throw under
// gravity, optionally bouncing on the ground plane y = 0, ending after a time
// or once the agent comes to rest. Each moving agent carries a State on its
// node; the Manager drops finished moves.
#pragma once

#include "Containers/Callbacks.h"
#include "Containers/DCArray.h"
#include "Containers/Ptr.h"
#include "Foundation/Periodic.h"
#include "Foundation/Plane.h"
#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "Scene/Agent.h"

namespace Physics {

enum TCond { eTime = 0, eStopped = 1 };

struct TParam {
    float mValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class State : public Periodic {
public:
    State() = default;
    // A state goes with its agent's node: the agent leaves the moving agents.
    ~State() override;

    void PeriodicCall() override;
    void UpdatePosition(float t);
    void DoCallbacks();
    void CalculateTimeToNextRebound(bool rebounded);

    static void InternalGetMetaClassDescription(MetaClassDescription*) {}

    Ptr<Agent> mpAgent;
    Vector3    mStartPos;
    Vector3    mCurrentPos;
    Vector3    mVelocity;
    Vector3    mAcceleration;
    TCond      mCond = eTime;
    TParam     mParam;
    float      mReboundPlane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    bool       mbRebound = false;
    float      mReboundFactor = 0.0f;
    float      mDuration = 0.0f;
    float      mStartTime = 0.0f;
    float      mLastUpdateTime = 0.0f;
    float      mElapsedTime = 0.0f;
    float      mTimeToNextRebound = -1.0f;
    float      mMotionTime = 0.0f;
    bool       mbUpdateNode = false;
    bool       mbDone = false;
};

class Manager : public Periodic {
public:
    void PeriodicCall() override;
};

extern DCArray<Ptr<Agent>> msAgents;
extern Callbacks<String>   msAgentDoneCallback;
extern const float         msDefReboundAbsorb;
// Built on first use, so it joins the periodic list with the engine's globals.
Manager& GetManager();

// Moves with a time or speed that is not a finite positive number are refused
// with a message: they would write infinite positions into the node.
void MoveAgentToByTime(Ptr<Agent> agent, const Vector3& target, float time, bool updateNode, bool gravity);
void MoveAgentToBySpeed(Ptr<Agent> agent, const Vector3& target, float speed, bool updateNode, bool gravity);
void MoveAgentThroughByTime(Ptr<Agent> agent, const Vector3& point, float time, bool updateNode, bool gravity,
                            TCond cond, TParam param, const Plane* rebound, float reboundFactor);
void MoveAgentThroughBySpeed(Ptr<Agent> agent, const Vector3& point, float speed, bool updateNode, bool gravity,
                             TCond cond, TParam param, const Plane* rebound, float reboundFactor);
void MoveAgent(Ptr<Agent> agent, const Vector3& velocity, const Vector3& acceleration, bool updateNode, TCond cond,
               TParam param, const Plane* rebound, float reboundFactor);
void StopMovingAgent(Ptr<Agent> agent, bool runCallbacks, bool unused = false);
void StopAllMovingAgents(bool runCallbacks);
Vector3 GetMovingAgentPos(Ptr<Agent> agent);

}  // namespace Physics
