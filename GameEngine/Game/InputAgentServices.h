// A weak reference to an agent for the game window and the input mappers.
// Agents are the scene's.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Game/GameWindowRect.h"

class Agent;

// A weak reference to an agent: reads null once the agent is gone.
class InputAgentRef {
public:
    // The agent's weak pointer comes from the scene layer
    // (GameServices::mWeakPointerOf): until it is filled in no reference holds an agent.
    InputAgentRef() = default;
    explicit InputAgentRef(Agent* agent) { Set(agent); }

    void Set(Agent* agent);
    Agent* Get() const;
    explicit operator bool() const { return Get() != nullptr; }

private:
    WeakPtr<WeakPointerID> mID;
    Agent*                 mpAgent = nullptr;   // meaningful while mID is alive
};
