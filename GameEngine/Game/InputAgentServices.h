// What the game window and the input mappers need of agents and of their
// selectable module, as replaceable functions. The agent functions default to
// the scene subsystem's agents; picking waits for the selectable module to
// install its two functions, and until then no agent is found under a point.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Game/GameWindowRect.h"

class Agent;
struct lua_State;

struct InputAgentServices {
    // The agent of the selectable object found at a screen point
    // (Selectable::FindSelectableObject with the point and the flag), or null.
    Agent* (*mpFindAgentAtScreenPos)(const CPoint& point, bool flag) = nullptr;
    // Whether the agent's selectable lies beneath the device point; false when it has none.
    bool (*mpIsAgentUnderDevicePos)(Agent* agent, const CPoint& point) = nullptr;
    // An agent is a WeakPointerID: the conversions both ways.
    WeakPointerID* (*mpAgentToWeakID)(Agent* agent) = &AgentToWeakID;
    Agent* (*mpWeakIDToAgent)(WeakPointerID* id) = &WeakIDToAgent;
    String (*mpGetAgentName)(Agent* agent) = &GetAgentName;
    // Pushes the table of the agent's script object.
    void (*mpPushAgentTable)(lua_State* L, Agent* agent) = &PushAgentTable;

    static WeakPointerID* AgentToWeakID(Agent* agent);
    static Agent* WeakIDToAgent(WeakPointerID* id);
    static String GetAgentName(Agent* agent);
    static void PushAgentTable(lua_State* L, Agent* agent);

    static InputAgentServices sServices;
};

// A weak reference to an agent: reads null once the agent is gone.
class InputAgentRef {
public:
    InputAgentRef() = default;
    explicit InputAgentRef(Agent* agent) { Set(agent); }

    void Set(Agent* agent);
    Agent* Get() const;
    explicit operator bool() const { return Get() != nullptr; }

private:
    WeakPtr<WeakPointerID> mID;
};

// The agent's name, empty without an agent.
String GetInputAgentName(Agent* agent);
