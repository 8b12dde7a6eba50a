// Placeholder bodies until the subsystem is built.
#include "Localization/Subtitle.h"

void Subtitle::Enable(const bool&) {}
