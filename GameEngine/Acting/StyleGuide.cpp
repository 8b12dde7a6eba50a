// Placeholder bodies until the subsystem is built.
#include "Acting/StyleGuide.h"

void StyleGuide::Shutdown() {}
