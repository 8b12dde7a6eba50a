// The static pass sets.
#include "Render/Q5RenderPasses.h"

#include <initializer_list>

Q5RenderPasses Q5RenderPasses::smAllPasses;
Q5RenderPasses Q5RenderPasses::smColorPasses;
Q5RenderPasses Q5RenderPasses::smAfterEffectPasses;
Q5RenderPasses Q5RenderPasses::smGlowPasses;
Q5RenderPasses Q5RenderPasses::smShadowPasses;

void Q5RenderPasses::Initialize() {
    smAllPasses = Q5RenderPasses(0xFFFFFFFFu);
    smColorPasses = Q5RenderPasses();
    for (int p : {1, 5, 6, 2, 12}) smColorPasses.AddPass(p);
    smAfterEffectPasses = Q5RenderPasses();
    for (int p : {10, 9}) smAfterEffectPasses.AddPass(p);
    smGlowPasses = Q5RenderPasses(1u << 8);
    smShadowPasses = Q5RenderPasses(1u << 11);
}
