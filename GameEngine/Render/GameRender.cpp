// Placeholder bodies until the subsystem is built.
#include "Render/GameRender.h"

void GameRender::RenderFX_NoAfterEffects(bool) {}
