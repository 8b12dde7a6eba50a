// Placeholder bodies until the subsystem is built.
#include "Render/Q5RenderStateBlock.h"

void Q5RenderStateBlock::Initialize() {}
void Q5SamplerStateBlock::Initialize() {}
