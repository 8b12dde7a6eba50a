// Placeholder bodies until the subsystem is built.
#include "GameRules/SaveLoadManager.h"

void SaveLoadManager::Initialize() {}
void SaveLoadManager::Update() {}
void SaveLoadManager::Shutdown() {}
