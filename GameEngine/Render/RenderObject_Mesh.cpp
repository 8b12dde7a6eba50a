// The mesh render object's texture instances and their lookup.
#include "Render/RenderObject_Mesh.h"

#include "Scene/Agent.h"
#include "Scene/MoviePlayer.h"

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::GetTextureInstance(const Symbol& name) {
    for (TextureInstance& t : mTextureInstances)
        if (t.mTextureSymbol == name) return &t;
    return nullptr;
}

void RenderObject_Mesh::SetTextureInstances(const std::vector<String>& names) {
    mTextureInstances.clear();
    mTextureInstances.reserve(names.size());
    for (const String& name : names) mTextureInstances.push_back({name, Symbol(name), nullptr});
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (MoviePlayer* player = node ? node->GetObjData<MoviePlayer>(Symbol::EmptySymbol, false) : nullptr)
        player->RelinkTexture();
}
