// Placeholder bodies until the subsystem is built.
#include "Scene/Trigger.h"

void Trigger::UpdateTriggers() {}
