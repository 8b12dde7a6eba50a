// Placeholder bodies until the subsystem is built.
#include "ClassicDialog/DialogUI.h"

void DialogUI::Initialize() {}
void DialogUI::ShutDown() {}
