// The viewport module's render object as the scene sees it: drawn again after
// the scene's own objects and ended with the scene's frame. Its keys, its
// rectangle and its drawing come with the viewport module.
#pragma once

#include "Render/Q5RenderViewport.h"
#include "Render/RenderObjectInterface.h"

class RenderObject_Viewport : public RenderObjectInterface {
public:
    using RenderObjectInterface::RenderObjectInterface;
    using RenderObjectInterface::Render;

    virtual void Render(const Q5RenderPasses&) {}
    virtual void RenderEnd() {}
    void DoRender(RenderPass) override {}
    // What the scene drawing needs of a viewport: the manager of its own
    // content (null: nothing to draw) and its pixel rectangle.
    virtual Q5RenderInstManager* GetRenderInstManager() { return nullptr; }
    virtual void GetViewport(Q5RenderViewport& out) { out = Q5RenderViewport(); }
};
