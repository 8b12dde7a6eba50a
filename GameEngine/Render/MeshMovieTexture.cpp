// Movie players drawing into the textures of an agent's mesh.
#include "Render/MeshMovieTexture.h"

#include "Render/RenderObject_Mesh.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"

void LinkMovieTexture(Agent* agent, MoviePlayer* player, const String& texture) {
    RenderObject_Mesh* mesh = agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
    if (!mesh) return;
    for (RenderObject_Mesh::TextureInstance& t : mesh->mTextureInstances)
        if (t.mpMoviePlayer == player) t.mpMoviePlayer = nullptr;
    if (RenderObject_Mesh::TextureInstance* t = texture.empty() ? nullptr : mesh->GetTextureInstance(Symbol(texture)))
        t->mpMoviePlayer = player;
}

bool IsMovieLinkedToTexture(Agent* agent, const MoviePlayer* player) {
    RenderObject_Mesh* mesh = agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
    if (!mesh) return false;
    for (const RenderObject_Mesh::TextureInstance& t : mesh->mTextureInstances)
        if (t.mpMoviePlayer == player) return true;
    return false;
}
