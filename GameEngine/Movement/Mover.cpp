// Placeholder bodies until the subsystem is built.
#include "Movement/Mover.h"

void Mover::UpdateMovers(float) {}
