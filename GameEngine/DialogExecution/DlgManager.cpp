// Placeholder bodies until the subsystem is built.
#include "DialogExecution/DlgManager.h"

void DlgManager::Initialize() {}
void DlgManager::Shutdown() {}
