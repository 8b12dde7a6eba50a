// The installed picking services and the weak agent reference.
#include "Game/InputAgentServices.h"
#include "Game/GameServices.h"


void InputAgentRef::Set(Agent* agent) {
    mID = agent ? GetGameServices().mWeakPointerOf(agent) : nullptr;
    mpAgent = mID.get() ? agent : nullptr;
}

Agent* InputAgentRef::Get() const { return mID.get() ? mpAgent : nullptr; }
