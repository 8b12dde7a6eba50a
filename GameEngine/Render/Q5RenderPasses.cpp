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
    for (RenderPass p : {eRenderPassOpaque, eRenderPassAlpha, eRenderPassAlphaGlow, eRenderPassOpaqueGlow,
                         eRenderPass2DShadowCast})
        smColorPasses.SetPass(p);
    smAfterEffectPasses = Q5RenderPasses();
    for (RenderPass p : {eRenderPassShadowCast, eRenderPassAfterEffect}) smAfterEffectPasses.SetPass(p);
    smGlowPasses = Q5RenderPasses::Only(eRenderPassGlow);
    smShadowPasses = Q5RenderPasses::Only(eRenderPassShadowReceive);
}
