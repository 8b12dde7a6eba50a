// Placeholder bodies until the subsystem is built.
#include "GameRules/GameLogic.h"

void GameLogic::Initialize() {}
void GameLogic::Shutdown() {}
