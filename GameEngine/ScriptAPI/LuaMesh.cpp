// The mesh functions of the script API (collection gLuaCollectionLuaMesh): a
// loaded mesh's vertex count, diffuse textures and alpha modes. They change
// the mesh resource itself, so every agent drawing it sees the change.
#include <cmath>

#include "Render/D3DMesh.h"
#include "Render/Q5Texture.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static D3DMesh* MeshArg(lua_State* L) {
    Handle<D3DMesh> mesh = ScriptManager::GetResourceHandle<D3DMesh>(L, 1, ScriptManager::kTypeExtension);
    return mesh ? mesh.GetObject() : nullptr;
}

static int luaMeshGetVertCount(lua_State* L) {
    D3DMesh* mesh = MeshArg(L);
    lua_settop(L, 0);
    lua_pushinteger(L, mesh ? mesh->GetVertCount() : 0);
    return 1;
}

static int luaMeshGetDiffuseTexture(lua_State* L) {
    D3DMesh* mesh = MeshArg(L);
    lua_settop(L, 0);
    if (mesh && mesh->mTriangleSets.GetSize() > 0) {
        Handle<Q5Texture>& texture = mesh->mTriangleSets[0].mhDiffuseMap;
        if (texture && texture.GetObject()) ScriptManager::PushHandle(L, texture);
    }
    if (lua_gettop(L) == 0) lua_pushnil(L);
    return 1;
}

static int luaMeshSetDiffuseTexture(lua_State* L) {
    D3DMesh* mesh = MeshArg(L);
    Handle<Q5Texture> texture = ScriptManager::GetResourceHandle<Q5Texture>(L, 2, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (!mesh || !texture || !texture.GetObject()) return 0;
    for (D3DMesh::TriangleSet& set : mesh->mTriangleSets) set.mhDiffuseMap = texture;
    return 0;
}

static int luaMeshGetAlphaMode(lua_State* L) {
    D3DMesh* mesh = MeshArg(L);
    const float index = std::trunc((float)lua_tonumber(L, 2));
    lua_settop(L, 0);
    if (mesh && index >= 0.0f && index < (float)mesh->mTriangleSets.GetSize())
        lua_pushinteger(L, mesh->mTriangleSets[(int)index].mAlphaMode);
    else
        lua_pushnil(L);
    return 1;
}

static int luaMeshSetAlphaMode(lua_State* L) {
    const int n = lua_gettop(L);
    D3DMesh* mesh = MeshArg(L);
    const int mode = n == 2 ? ScriptManager::NumberToInt((float)lua_tonumber(L, 2)) : 0;
    lua_settop(L, 0);
    if (mesh)
        for (D3DMesh::TriangleSet& set : mesh->mTriangleSets) set.mAlphaMode = mode;
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaMesh, lua##name, #name)
QV_REG(MeshGetVertCount);
QV_REG(MeshGetDiffuseTexture);
QV_REG(MeshSetDiffuseTexture);
QV_REG(MeshGetAlphaMode);
QV_REG(MeshSetAlphaMode);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| MeshGetVertCount | mesh | integer | no | The number of vertices of a mesh.
//| MeshGetDiffuseTexture | mesh | texture handle table, or nil | no | The diffuse texture of a mesh's first triangle set.
//| MeshSetDiffuseTexture | mesh, texture | none | no | Sets the diffuse texture of every triangle set of a mesh.
//| MeshGetAlphaMode | mesh, triangle-set index | integer, or nil | no | The alpha mode of one triangle set of a mesh.
//| MeshSetAlphaMode | mesh, [mode] | none | no | Sets the alpha mode of every triangle set of a mesh.
