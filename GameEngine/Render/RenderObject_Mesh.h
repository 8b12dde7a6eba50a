// The mesh render object the renderable module makes for an agent. Until mesh
// drawing is built it only joins its scene's render list and keeps its agent.
#pragma once

#include "Render/RenderObjectInterface.h"

class RenderObject_Mesh : public RenderObjectInterface {
public:
    explicit RenderObject_Mesh(Scene* scene) : RenderObjectInterface(scene) {}
};
