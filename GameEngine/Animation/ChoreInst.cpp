// Placeholder bodies until the subsystem is built.
#include "Animation/ChoreInst.h"

void ChoreInst::UpdateChoreInstances() {}
