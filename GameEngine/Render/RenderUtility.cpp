// Placeholder bodies until the subsystem is built.
#include "Render/RenderUtility.h"

void RenderUtility::DisplaySlashScreens() {}
