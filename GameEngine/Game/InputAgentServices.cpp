// The installed picking services and the weak agent reference.
#include "Game/InputAgentServices.h"

InputAgentServices InputAgentServices::sServices;
InputAgentRef::Services InputAgentRef::sServices;

void InputAgentRef::Set(Agent* agent) {
    mID = agent ? sServices.mWeakPointerOf(agent) : nullptr;
    mpAgent = mID.get() ? agent : nullptr;
}

Agent* InputAgentRef::Get() const { return mID.get() ? mpAgent : nullptr; }
