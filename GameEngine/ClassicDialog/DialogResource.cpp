// Placeholder bodies until the subsystem is built.
#include "ClassicDialog/DialogResource.h"

void DialogResource::Initialize() {}
