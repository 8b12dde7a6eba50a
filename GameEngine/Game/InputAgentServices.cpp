// The installed picking services and the weak agent reference.
#include "Game/InputAgentServices.h"

#include "Scene/Agent.h"

InputAgentServices InputAgentServices::sServices;

void InputAgentRef::Set(Agent* agent) { mID = agent; }

Agent* InputAgentRef::Get() const { return static_cast<Agent*>(mID.get()); }
