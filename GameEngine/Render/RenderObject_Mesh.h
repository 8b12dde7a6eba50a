// The mesh render object the renderable module makes for an agent. Until mesh
// drawing is built it joins its scene's render list, keeps its agent and holds
// one texture instance per texture name of its mesh.
#pragma once

#include <vector>

#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Render/RenderObjectInterface.h"

class MoviePlayer;

class RenderObject_Mesh : public RenderObjectInterface {
public:
    // The per-object state of one texture of the mesh.
    struct TextureInstance {
        String       mTextureName;
        Symbol       mTextureSymbol;            // of mTextureName, the lookup key
        MoviePlayer* mpMoviePlayer = nullptr;   // a movie player drawing into this texture
    };

    explicit RenderObject_Mesh(Scene* scene) : RenderObjectInterface(scene) {}

    // The first texture instance of that name, or null.
    TextureInstance* GetTextureInstance(const Symbol& name);
    // What a new mesh does to the texture instances: one per name, in order;
    // the agent's movie player then links again by its texture name.
    void SetTextureInstances(const std::vector<String>& names);

    std::vector<TextureInstance> mTextureInstances;
};
