// The viewport module's render object as the scene sees it: drawn again after
// the scene's own objects and ended with the scene's frame. Its keys, its
// rectangle and its drawing come with the viewport module.
#pragma once

#include "Render/RenderObjectInterface.h"

class Q5RenderViewport;

class RenderObject_Viewport : public RenderObjectInterface {
public:
    using RenderObjectInterface::RenderObjectInterface;
    using RenderObjectInterface::Render;

    virtual void Render(const Q5RenderPasses&) {}
    virtual void RenderEnd() {}
    void DoRender(RenderPass) override {}
    // What the scene drawing needs of a viewport: the manager of its own
    // content and its pixel rectangle (false: nothing to draw).
    virtual Q5RenderInstManager* GetRenderInstManager() { return nullptr; }
    virtual bool GetViewport(Q5RenderViewport&) { return false; }
};
