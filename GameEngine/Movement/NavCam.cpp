// Placeholder bodies until the subsystem is built.
#include "Movement/NavCam.h"

void NavCam::UpdateNavCams() {}
