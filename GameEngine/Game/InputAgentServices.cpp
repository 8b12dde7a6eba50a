// The installed agent services and the weak agent reference built on them.
#include "Game/InputAgentServices.h"

#include "Scene/Agent.h"
#include "Script/ScriptManager.h"

InputAgentServices InputAgentServices::sServices;

WeakPointerID* InputAgentServices::AgentToWeakID(Agent* agent) { return agent; }

Agent* InputAgentServices::WeakIDToAgent(WeakPointerID* id) { return static_cast<Agent*>(id); }

String InputAgentServices::GetAgentName(Agent* agent) { return agent->GetName(); }

void InputAgentServices::PushAgentTable(lua_State* L, Agent* agent) {
    ScriptManager::RetrieveScriptObject(agent, MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
        ->PushTable(L, false);
}

void InputAgentRef::Set(Agent* agent) {
    const InputAgentServices& s = InputAgentServices::sServices;
    mID = agent && s.mpAgentToWeakID ? s.mpAgentToWeakID(agent) : nullptr;
}

Agent* InputAgentRef::Get() const {
    const InputAgentServices& s = InputAgentServices::sServices;
    WeakPointerID* id = mID.get();
    return id && s.mpWeakIDToAgent ? s.mpWeakIDToAgent(id) : nullptr;
}

String GetInputAgentName(Agent* agent) {
    const InputAgentServices& s = InputAgentServices::sServices;
    return agent && s.mpGetAgentName ? s.mpGetAgentName(agent) : String();
}
