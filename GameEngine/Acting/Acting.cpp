// Placeholder bodies until the subsystem is built.
#include "Acting/Acting.h"

void Acting::Shutdown() {}
