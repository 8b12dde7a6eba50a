// The installed agent services and the weak agent reference built on them.
#include "Game/InputAgentServices.h"

InputAgentServices InputAgentServices::sServices;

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
