// What the game window and the input mappers need of the selectable module,
// filled in by ConnectServices once that module exists: until then no agent is
// found under a point. Agents are the scene's.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Game/GameWindowRect.h"

class Agent;

struct InputAgentServices {
    // The agent of the selectable object found at a screen point
    // (Selectable::FindSelectableObject with the point and the flag), or null.
    Service<Agent*(const CPoint& point, bool flag)> mFindAgentAtScreenPos;
    // Whether the agent's selectable lies beneath the device point; false when it has none.
    Service<bool(Agent* agent, const CPoint& point)> mIsAgentUnderDevicePos;

    static InputAgentServices sServices;
};

// A weak reference to an agent: reads null once the agent is gone.
class InputAgentRef {
public:
    // What references and input events need of the scene's agent type, filled
    // in by ConnectServices: until then no reference holds an agent.
    struct Services {
        Service<WeakPointerID*(Agent* agent)> mWeakPointerOf;   // the agent as the object its references observe
        Service<String(Agent* agent)>         mAgentName;       // Agent::GetName
    };
    static Services sServices;

    InputAgentRef() = default;
    explicit InputAgentRef(Agent* agent) { Set(agent); }

    void Set(Agent* agent);
    Agent* Get() const;
    explicit operator bool() const { return Get() != nullptr; }

private:
    WeakPtr<WeakPointerID> mID;
    Agent*                 mpAgent = nullptr;   // meaningful while mID is alive
};
