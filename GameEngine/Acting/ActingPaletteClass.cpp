// Placeholder bodies until the subsystem is built.
#include "Acting/ActingPaletteClass.h"

void ActingPaletteClass::DeleteAllPaletteClassStatus() {}
