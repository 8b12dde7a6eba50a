// Placeholder bodies until the subsystem is built.
#include "ClassicDialog/DialogManager.h"

void DialogManager::Initialize() {}
void DialogManager::PeriodicCall() {}
void DialogManager::DeleteAll() {}
void DialogManager::Shutdown() {}
