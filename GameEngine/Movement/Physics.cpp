// Ballistic moves: start, per-frame step, ground rebounds and the stop rules.
#include "Movement/Physics.h"

#include <cmath>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

namespace Physics {

DCArray<Ptr<Agent>> msAgents;
Callbacks<String>   msAgentDoneCallback;
const float         msDefReboundAbsorb = 0.5f;

Manager& GetManager() {
    static Manager sManager;
    return sManager;
}

namespace {

constexpr float kGravity = -9.8f;

State* GetState(Agent* agent, bool create) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<State>(Symbol::EmptySymbol, create) : nullptr;
}

int IndexOf(Agent* agent) {
    for (int i = 0; i < msAgents.GetSize(); ++i)
        if (msAgents[i].get() == agent) return i;
    return -1;
}

bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

// Steps 3 and 4 of every start: the agent's state, fresh fields.
State* BeginMove(Agent* agent, bool updateNode, TCond cond, const TParam& param, const Vector3& acceleration,
                 const Plane* rebound, float reboundFactor, float duration) {
    Node* node = agent->GetNode();
    State* s = GetState(agent, false);
    if (!s) {
        s = new State();
        node->AddObjData(s, Symbol::EmptySymbol);
    }
    if (IndexOf(agent) < 0) msAgents.Push_Back(Ptr<Agent>(agent));
    GetManager();
    s->mpAgent = agent;
    s->mStartPos = s->mCurrentPos = node->mLocalTransform.mTrans;
    s->mDuration = duration;
    s->mbUpdateNode = updateNode;
    s->mElapsedTime = 0.0f;
    s->mbDone = false;
    s->mStartTime = s->mLastUpdateTime = Metrics::mTotalTime;
    s->mCond = cond;
    s->mParam = param;
    s->mAcceleration = acceleration;
    s->mbRebound = rebound != nullptr;
    if (rebound) {
        s->mReboundPlane[0] = rebound->mNormal.x;
        s->mReboundPlane[1] = rebound->mNormal.y;
        s->mReboundPlane[2] = rebound->mNormal.z;
        s->mReboundPlane[3] = rebound->mD;
    }
    s->mReboundFactor = reboundFactor;
    return s;
}

// The by-time forms; a move to where the agent stands is ignored and leaves a
// running move alone.
void MoveByTime(const char* fn, Agent* agent, const Vector3& target, float time, bool updateNode, bool gravity,
                TCond cond, const TParam& param, const Plane* rebound, float reboundFactor) {
    if (!agent || !agent->GetNode()) return;
    // A move to where the agent stands is ignored before its time is judged.
    const Vector3 p0 = agent->GetNode()->mLocalTransform.mTrans;
    if (p0.Distance2(target) < 1e-8f) return;
    if (!PositiveFinite(time)) {
        ConsoleMessage(0, "ScriptError") << fn << ": the time must be above 0 (agent " << agent->GetName() << ")\n";
        return;
    }
    StopMovingAgent(Ptr<Agent>(agent), false);
    State* s = BeginMove(agent, updateNode, cond, param, gravity ? Vector3(0.0f, kGravity, 0.0f) : Vector3::Zero,
                         rebound, reboundFactor, time);
    s->mVelocity = (target - p0) / time;
    if (gravity) s->mVelocity.y = (target.y - p0.y) / time + 4.9f * time;
    s->CalculateTimeToNextRebound(false);
}

float TimeForSpeed(const char* fn, Agent* agent, const Vector3& target, float speed) {
    if (!agent || !agent->GetNode()) return 0.0f;
    if (agent->GetNode()->mLocalTransform.mTrans.Distance2(target) < 1e-8f) return 0.0f;
    if (!PositiveFinite(speed)) {
        ConsoleMessage(0, "ScriptError") << fn << ": the speed must be above 0 (agent " << agent->GetName() << ")\n";
        return 0.0f;
    }
    const float d = agent->GetNode()->mLocalTransform.mTrans.Distance(target);
    return d > 0.0f ? d / speed : 0.0f;
}

}  // namespace

void MoveAgentToByTime(Ptr<Agent> agent, const Vector3& target, float time, bool updateNode, bool gravity) {
    MoveByTime("MoveAgentToByTime", agent, target, time, updateNode, gravity, eTime, TParam(), nullptr, 0.0f);
}

void MoveAgentToBySpeed(Ptr<Agent> agent, const Vector3& target, float speed, bool updateNode, bool gravity) {
    const float t = TimeForSpeed("MoveAgentToBySpeed", agent, target, speed);
    if (t > 0.0f) MoveAgentToByTime(agent, target, t, updateNode, gravity);
}

void MoveAgentThroughByTime(Ptr<Agent> agent, const Vector3& point, float time, bool updateNode, bool gravity,
                            TCond cond, TParam param, const Plane* rebound, float reboundFactor) {
    MoveByTime("MoveAgentThroughByTime", agent, point, time, updateNode, gravity, cond, param, rebound,
               reboundFactor);
}

void MoveAgentThroughBySpeed(Ptr<Agent> agent, const Vector3& point, float speed, bool updateNode, bool gravity,
                             TCond cond, TParam param, const Plane* rebound, float reboundFactor) {
    const float t = TimeForSpeed("MoveAgentThroughBySpeed", agent, point, speed);
    if (t > 0.0f) MoveAgentThroughByTime(agent, point, t, updateNode, gravity, cond, param, rebound, reboundFactor);
}

void MoveAgent(Ptr<Agent> agent, const Vector3& velocity, const Vector3& acceleration, bool updateNode, TCond cond,
               TParam param, const Plane* rebound, float reboundFactor) {
    if (!agent || !agent->GetNode()) return;
    const float duration = cond == eTime ? param.mValues[0] : 0.0f;
    if (cond == eTime && !PositiveFinite(duration)) {
        ConsoleMessage(0, "ScriptError") << "MoveAgent: the time must be above 0 (agent " << agent->GetName() << ")\n";
        return;
    }
    StopMovingAgent(agent, false);
    State* s = BeginMove(agent, updateNode, cond, param, acceleration, rebound, reboundFactor, duration);
    s->mVelocity = velocity;
    s->CalculateTimeToNextRebound(false);
}

void StopMovingAgent(Ptr<Agent> agent, bool runCallbacks, bool) {
    if (IndexOf(agent) < 0) return;
    if (runCallbacks)
        if (State* s = GetState(agent, false)) s->DoCallbacks();
    // The callbacks may have stopped or moved agents: look again.
    const int i = IndexOf(agent);
    if (i >= 0) msAgents.RemoveElement(i);
    if (GetState(agent, false)) agent->GetNode()->DestroyObjData<State>(Symbol::EmptySymbol);
}

void StopAllMovingAgents(bool runCallbacks) {
    while (msAgents.GetSize() > 0) StopMovingAgent(msAgents[msAgents.GetSize() - 1], runCallbacks);
}

Vector3 GetMovingAgentPos(Ptr<Agent> agent) {
    if (State* s = GetState(agent, false)) return s->mCurrentPos;
    ConsoleMessage(0) << "Warning, unable to locate physics positions for agent: "
                      << (agent ? agent->GetName() : String()) << "\n";
    return Vector3::Zero;
}

State::~State() {
    const int i = IndexOf(mpAgent);
    if (i >= 0) msAgents.RemoveElement(i);
}

void State::UpdatePosition(float t) {
    mCurrentPos = mStartPos + mVelocity * t + mAcceleration * (t * t * 0.5f);
}

void State::DoCallbacks() {
    if (mpAgent) msAgentDoneCallback(mpAgent->GetName());
}

void State::CalculateTimeToNextRebound(bool rebounded) {
    if (!mbRebound) {
        mTimeToNextRebound = -1.0f;
        mMotionTime = 0.0f;
        return;
    }
    const float old = mTimeToNextRebound;
    if (rebounded) {
        const float T = mMotionTime + mTimeToNextRebound;
        UpdatePosition(T);
        mStartPos = mCurrentPos;
        mVelocity.x += mAcceleration.x * T;
        mVelocity.z += mAcceleration.z * T;
        mVelocity.y = -(mVelocity.y + mAcceleration.y * T) * mReboundFactor;
    }
    const float a = mAcceleration.y, v = mVelocity.y, p = mStartPos.y;
    float root = -1.0f;
    if (a != 0.0f) {
        const float D = v * v - 2.0f * a * p;
        if (D >= 0.0f) {
            const float r1 = (-v + std::sqrt(D)) / a, r2 = (-v - std::sqrt(D)) / a;
            const bool ok1 = r1 > 1e-6f, ok2 = r2 > 1e-6f;
            if (ok1 && ok2) root = std::fmin(r1, r2);
            else if (ok1) root = r1;
            else if (ok2) root = r2;
        }
    } else if (v != 0.0f) {
        const float r = -p / v;   // no gravity: the ground is met at constant speed
        if (r > 1e-6f) root = r;
    }
    if (root < 0.0f) {
        mbRebound = false;
        if (!rebounded) mMotionTime = 0.0f;
        else mMotionTime = -old;
        mTimeToNextRebound = -1.0f;
        return;
    }
    if (rebounded) {
        mMotionTime = -old;
        mTimeToNextRebound = root + old;
    } else {
        mMotionTime = 0.0f;
        mTimeToNextRebound = root;
    }
    if (root < 0.1f) mReboundFactor = 1.0f;
}

void State::PeriodicCall() {
    if (mbDone || !mpAgent) return;
    Scene* scene = mpAgent->GetScene();
    const float scale = scene ? scene->GetTimeScale() : 1.0f;
    const float dt = (Metrics::mTotalTime - mLastUpdateTime) * scale;
    const Vector3 before = mCurrentPos;   // before a rebound moves it to the landing point
    mElapsedTime += dt;
    mMotionTime += dt;
    mTimeToNextRebound -= dt;
    if (mCond == eTime && mElapsedTime >= mDuration) {
        mElapsedTime = mDuration;
        mMotionTime = mDuration;
        mbDone = true;
    }
    if (mbRebound && mTimeToNextRebound <= 0.0f) CalculateTimeToNextRebound(true);
    UpdatePosition(mMotionTime);
    if (mbUpdateNode)
        if (Node* node = mpAgent->GetNode()) node->SetLocalPosition(mCurrentPos);
    if (mCond == eStopped && mCurrentPos.Distance(before) <= 0.01f) mbDone = true;
    mLastUpdateTime = Metrics::mTotalTime;
    if (mbDone) DoCallbacks();
}

void Manager::PeriodicCall() {
    for (int i = msAgents.GetSize() - 1; i >= 0; --i) {
        Agent* agent = msAgents[i].get();
        State* s = GetState(agent, false);
        if (!s || !s->mbDone) continue;
        msAgents.RemoveElement(i);
        agent->GetNode()->DestroyObjData<State>(Symbol::EmptySymbol);
    }
}

}  // namespace Physics
