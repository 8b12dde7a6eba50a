// The shader functions of the script API (collection gLuaCollectionLuaShader):
// the texture instances of an agent's mesh object (overrides, hiding and
// coordinate transforms), the cartoon outline colours of its mesh, light
// groups, numbered light-map series, and the per-vertex alpha.
#include <cstdio>
#include <vector>

#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"
#include "ObjectModel/PropertySet.h"
#include "Render/D3DMesh.h"
#include "Render/Q5Texture.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"

using TextureInstance = RenderObject_Mesh::TextureInstance;

static Handle<Q5Texture> TextureArg(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<Q5Texture>(L, index, ScriptManager::kTypeExtension);
}

static RenderObject_Mesh* MeshObject(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false) : nullptr;
}

// The first instance drawing the texture.
static TextureInstance* DrawingInstance(RenderObject_Mesh* mesh, const Handle<Q5Texture>& texture) {
    for (TextureInstance& t : mesh->mTextureInstances)
        if (t.mhDrawnTexture == texture) return &t;
    return nullptr;
}

// Agent, an existing texture, the mesh object: the instance drawing the texture, or null.
static TextureInstance* InstanceArgs(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Q5Texture> texture = TextureArg(L, 2);
    RenderObject_Mesh* mesh = agent && texture.HasObject() ? MeshObject(agent) : nullptr;
    return mesh ? DrawingInstance(mesh, texture) : nullptr;
}

static int SetNumber(lua_State* L, float TextureInstance::*field) {
    TextureInstance* t = InstanceArgs(L);
    const float value = (float)lua_tonumber(L, 3);
    lua_settop(L, 0);
    if (t) t->*field = value;
    return 0;
}

static int SetUV(lua_State* L, bool offset, bool u) {
    TextureInstance* t = InstanceArgs(L);
    const float value = (float)lua_tonumber(L, 3);
    lua_settop(L, 0);
    if (!t) return 0;
    Vector2& v = offset ? t->mUVOffset : t->mUVScale;
    (u ? v.x : v.y) = value;
    return 0;
}

static int luaShaderSetMoveU(lua_State* L) { return SetUV(L, true, true); }
static int luaShaderSetMoveV(lua_State* L) { return SetUV(L, true, false); }
static int luaShaderSetScaleU(lua_State* L) { return SetUV(L, false, true); }
static int luaShaderSetScaleV(lua_State* L) { return SetUV(L, false, false); }
static int luaShaderSetRotate(lua_State* L) { return SetNumber(L, &TextureInstance::mUVRotation); }

static int luaShaderSetRenderScale(lua_State* L) {
    TextureInstance* t = InstanceArgs(L);
    Vector3 scale(0.0f, 0.0f, 0.0f);
    ScriptManager::PopVector3(L, 3, scale);
    lua_settop(L, 0);
    if (t) t->mBoneScale = scale;
    return 0;
}

static int luaShaderHideTexture(lua_State* L) {
    TextureInstance* t = InstanceArgs(L);
    const bool hide = lua_toboolean(L, 3) != 0;
    lua_settop(L, 0);
    if (t) {
        t->mbTextureHidden = hide;
        t->mbScriptOverride = true;
    }
    return 0;
}

static int luaShaderSwapTexture(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Q5Texture> from = TextureArg(L, 2), to = TextureArg(L, 3);
    lua_settop(L, 0);
    RenderObject_Mesh* mesh = agent && to.HasObject() ? MeshObject(agent) : nullptr;
    if (TextureInstance* t = mesh ? DrawingInstance(mesh, from) : nullptr) {
        t->mhDrawnTexture = to;
        t->mbScriptOverride = true;
    }
    return 0;
}

static int luaShaderOverrideTexture(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Q5Texture> texture = TextureArg(L, 2), to = TextureArg(L, 3);
    lua_settop(L, 0);
    RenderObject_Mesh* mesh = agent && to.HasObject() ? MeshObject(agent) : nullptr;
    if (!mesh || texture.IsEmpty()) return 0;
    const String name = texture.GetObjectName();
    for (TextureInstance& t : mesh->mTextureInstances)
        if (t.mTextureName == name) {
            t.mhDrawnTexture = to;
            t.mbScriptOverride = true;
            break;
        }
    return 0;
}

static int luaShaderOverrideAllTextures(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Q5Texture> texture = TextureArg(L, 2);
    lua_settop(L, 0);
    lua_newtable(L);
    RenderObject_Mesh* mesh = agent && texture.HasObject() ? MeshObject(agent) : nullptr;
    if (!mesh) return 1;
    int key = 0;
    for (TextureInstance& t : mesh->mTextureInstances) {
        t.mhDrawnTexture = texture;
        t.mbScriptOverride = true;
        lua_pushstring(L, t.mTextureName.c_str());
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

static int luaShaderRestoreAllTexturesFromTable(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// ---- Cartoon outline colours of the agent's mesh

static D3DMesh* LoadedMesh(Agent* agent) {
    RenderObject_Mesh* object = MeshObject(agent);
    return object ? object->mhD3DMesh.GetObject() : nullptr;
}

static int luaShaderSetToonOutlineColor(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Q5Texture> texture = TextureArg(L, 2);
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::PopColor(L, 3, color);
    lua_settop(L, 0);
    D3DMesh* mesh = agent ? LoadedMesh(agent) : nullptr;
    Q5Texture* object = mesh ? texture.GetObject() : nullptr;
    if (!object) return 0;
    for (D3DMesh::TriangleSet& set : mesh->mTriangleSets)
        if (set.mhDiffuseMap.GetObject() == object) set.mToonOutlineColor = color;
    return 0;
}

static int luaShaderOverrideAllToonOutlineColors(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::PopColor(L, 2, color);
    lua_settop(L, 0);
    lua_newtable(L);
    D3DMesh* mesh = agent ? LoadedMesh(agent) : nullptr;
    if (!mesh) return 1;
    int key = 0;
    for (D3DMesh::TriangleSet& set : mesh->mTriangleSets) {
        ScriptManager::PushColor(L, set.GetToonOutlineColor());
        lua_rawseti(L, 1, ++key);
        set.mToonOutlineColor = color;
    }
    return 1;
}

// The colours under the keys 1 .. n, in key order (the walk order of a table is not fixed).
static int luaShaderRestoreAllToonOutlineColorsFromTable(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    D3DMesh* mesh = agent ? LoadedMesh(agent) : nullptr;
    if (mesh && lua_istable(L, 2)) {
        const int n = mesh->mTriangleSets.GetSize();
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, 2, k);
            if (lua_istable(L, -1)) {
                Color color = mesh->mTriangleSets[k - 1].mToonOutlineColor;
                ScriptManager::PopColor(L, lua_gettop(L), color);
                mesh->mTriangleSets[k - 1].mToonOutlineColor = color;
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, 0);
    return 0;
}

// ---- Light groups

static int luaShaderSetLightGroup(lua_State* L) {
    const int n = lua_gettop(L);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol group(LuaTextArgument(L, 2));
    const bool inScene = n == 3 ? lua_toboolean(L, 3) != 0 : true;
    lua_settop(L, 0);
    D3DMesh* mesh = agent ? LoadedMesh(agent) : nullptr;
    if (!mesh) return 0;
    Handle<PropertySet> set = inScene ? agent->GetSceneProperties() : agent->GetProps();
    PropertySet* props = set.GetObject();
    if (!props) return 0;
    const Symbol key("Render Lighting Groups");
    Map<Symbol, Symbol> groups;
    props->GetKeyValue(key, groups, PropertySet::eSearchParents);
    for (const String& name : mesh->mDiffuseTextureNames) groups[Symbol(name)] = group;
    props->SetKeyValue(key, groups);
    return 0;
}

static int ChangeLightGroups(lua_State* L, bool add) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const String group = LuaTextArgument(L, 2);
    lua_settop(L, 0);
    // Without an agent there is nothing to name in the trace, nor a set to change.
    if (!agent) return 0;
    const char* caller = add ? " LightAddGroup  is: " : " LightRemoveGroup is: ";
    ConsoleMessage(5, "ScriptOutput") << "light agent name in " << caller << agent->GetName() << "\n";
    ConsoleMessage(5, "ScriptOutput") << "light group name in " << caller << group << "\n";
    Handle<PropertySet> scene = agent->GetSceneProperties();
    PropertySet* props = scene.GetObject();
    if (!props) return 0;
    const Symbol key("Light Groups");
    Set<String> groups;
    props->GetKeyValue(key, groups, PropertySet::eSearchParents);
    const bool present = groups.find(group) != groups.end();
    if (add == present) return 0;
    if (add) groups.insert(group);
    else groups.erase(group);
    props->SetKeyValue(key, groups);
    return 0;
}

static int luaLightAddGroup(lua_State* L) { return ChangeLightGroups(L, true); }
static int luaLightRemoveGroup(lua_State* L) { return ChangeLightGroups(L, false); }

// ---- Light maps

// The light-map instance of the last light map of that name.
static TextureInstance* LightMapInstance(RenderObject_Mesh* object, D3DMesh* mesh, const String& name) {
    int found = -1;
    for (int i = 0; i < mesh->mLightmapTextureNames.GetSize(); ++i)
        if (mesh->mLightmapTextureNames[i] == name) found = i;
    if (found < 0 || found >= (int)object->mLightMapTextureInstances.size()) return nullptr;
    return &object->mLightMapTextureInstances[(size_t)found];
}

static int luaShaderOverrideLightMapTexture(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Q5Texture> lightMap = TextureArg(L, 2), to = TextureArg(L, 3);
    lua_settop(L, 0);
    RenderObject_Mesh* object = agent && lightMap.HasObject() && to.HasObject() ? MeshObject(agent) : nullptr;
    D3DMesh* mesh = object ? object->mhD3DMesh.GetObject() : nullptr;
    if (TextureInstance* t = mesh ? LightMapInstance(object, mesh, lightMap.GetObjectName()) : nullptr) {
        t->mhDrawnTexture = to;
        t->mbScriptOverride = true;
    }
    return 0;
}

static String NumberedLightMap(const String& prefix, int i) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "_%03d.d3dtx", i);
    return prefix + tail;
}

static Handle<Q5Texture> CachedTexture(const String& name) {
    return Handle<Q5Texture>(ScriptManager::ObjCacheMgrRetrieveObject(
        name, MetaClassDescription_Typed<Q5Texture>::GetMetaClassDescription()));
}

static int luaShaderOverrideLightMapTextures(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const String oldPrefix = LuaTextArgument(L, 2), newPrefix = LuaTextArgument(L, 3);
    const bool store = lua_toboolean(L, 4) != 0;
    lua_settop(L, 0);
    RenderObject_Mesh* object = agent ? MeshObject(agent) : nullptr;
    D3DMesh* mesh = object ? object->mhD3DMesh.GetObject() : nullptr;
    if (!mesh) return 0;
    Map<String, String> overrides;
    // Numbers are contiguous: the first one missing ends the series (bounded by the mesh's light maps).
    for (int i = 0; i <= mesh->mLightmapTextureNames.GetSize(); ++i) {
        const String oldName = NumberedLightMap(oldPrefix, i), newName = NumberedLightMap(newPrefix, i);
        const Handle<Q5Texture> from = CachedTexture(oldName), to = CachedTexture(newName);
        if (!from.HasObject() || !to.GetObject()) break;
        TextureInstance* t = LightMapInstance(object, mesh, oldName);
        if (!t) break;
        t->mhDrawnTexture = to;
        if (store) overrides[oldName] = newName;
    }
    if (store)
        if (Handle<PropertySet> scene = agent->GetSceneProperties(); scene.GetObject())
            scene->SetKeyValue(Symbol("Render LightMap Overrides"), overrides);
    return 0;
}

// Bounded so that a folder of numbered textures cannot keep the loop going without end.
static constexpr int kMaxLightMapSeries = 1000;

static int luaShaderOverrideLightMapTexturesInScene(lua_State* L) {
    Handle<Scene> sceneHandle = ScriptManager::GetResourceHandle<Scene>(L, 1, ScriptManager::kTypeExtension);
    const Symbol agentName(LuaTextArgument(L, 2));
    const String oldPrefix = LuaTextArgument(L, 3), newPrefix = LuaTextArgument(L, 4);
    lua_settop(L, 0);
    Scene* scene = sceneHandle.GetObject();
    Scene::AgentInfo* info = scene ? scene->FindAgentInfo(agentName) : nullptr;
    if (!info) return 0;
    Map<String, String> overrides;
    for (int i = 0; i < kMaxLightMapSeries; ++i) {
        const String oldName = NumberedLightMap(oldPrefix, i), newName = NumberedLightMap(newPrefix, i);
        if (!CachedTexture(oldName).HasObject() || !CachedTexture(newName).GetObject()) break;
        overrides[oldName] = newName;
    }
    info->mAgentSceneProps.SetKeyValue(Symbol("Render LightMap Overrides"), overrides);
    sceneHandle.QuickSave();
    return 0;
}

// ---- Per-vertex alpha

static int luaShaderSetAlphaBuffer(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const float value = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (!agent || !MeshObject(agent)) return 0;
    if (PropertySet* props = agent->GetProps().GetObject()) props->SetKeyValue(Symbol("Render Constant Alpha"), value);
    return 0;
}

static int luaShaderGetAverageAlphaBuffer(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    RenderObject_Mesh* object = agent ? MeshObject(agent) : nullptr;
    if (!object || !object->GetMesh()) {
        lua_pushnumber(L, 0.9f);
        return 1;
    }
    if (!object->mpAlphaStream) object->CreateDynamicAlphaValueStream();
    lua_pushnumber(L, object->GetAverageAlphaStreamValue());
    return 1;
}

static int luaShaderAdjustAlphaBuffer(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 point(0.0f, 0.0f, 0.0f);
    ScriptManager::PopVector3(L, 2, point);
    const float radius = (float)lua_tonumber(L, 3), amount = (float)lua_tonumber(L, 4);
    lua_settop(L, 0);
    RenderObject_Mesh* object = agent ? MeshObject(agent) : nullptr;
    if (!object || !object->GetMesh()) return 0;
    if (!object->mpAlphaStream) object->CreateDynamicAlphaValueStream();
    object->AdjustAlphaStream(point / agent->GetWorldTransform(), radius, amount);
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaShader, lua##name, #name)
QV_REG(ShaderSetMoveU);
QV_REG(ShaderSetMoveV);
QV_REG(ShaderSetScaleU);
QV_REG(ShaderSetScaleV);
QV_REG(ShaderSetRotate);
QV_REG(ShaderSetRenderScale);
QV_REG(ShaderHideTexture);
QV_REG(ShaderSwapTexture);
QV_REG(ShaderOverrideTexture);
QV_REG(ShaderOverrideAllTextures);
QV_REG(ShaderRestoreAllTexturesFromTable);
QV_REG(ShaderSetToonOutlineColor);
QV_REG(ShaderOverrideAllToonOutlineColors);
QV_REG(ShaderRestoreAllToonOutlineColorsFromTable);
QV_REG(ShaderSetLightGroup);
QV_REG(LightAddGroup);
QV_REG(LightRemoveGroup);
QV_REG(ShaderOverrideLightMapTexture);
QV_REG(ShaderOverrideLightMapTextures);
QV_REG(ShaderOverrideLightMapTexturesInScene);
QV_REG(ShaderSetAlphaBuffer);
QV_REG(ShaderGetAverageAlphaBuffer);
QV_REG(ShaderAdjustAlphaBuffer);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| ShaderSetMoveU | agent, texture, value | none | no | Moves an agent's texture across.
//| ShaderSetMoveV | agent, texture, value | none | no | Moves an agent's texture up or down.
//| ShaderSetScaleU | agent, texture, value | none | no | Scales an agent's texture across.
//| ShaderSetScaleV | agent, texture, value | none | no | Scales an agent's texture up or down.
//| ShaderSetRotate | agent, texture, value | none | no | Turns an agent's texture.
//| ShaderSetRenderScale | agent, texture, vector | none | no | Sets the render scale of an agent's texture.
//| ShaderHideTexture | agent, texture, hide | none | no | Hides or shows an agent's texture.
//| ShaderSwapTexture | agent, old texture, new texture | none | no | Draws one texture of an agent in place of another.
//| ShaderOverrideTexture | agent, texture, new texture | none | no | Replaces one texture of an agent.
//| ShaderOverrideAllTextures | agent, texture | a table | no | Replaces every texture of an agent, keeping the old ones in a table.
//| ShaderRestoreAllTexturesFromTable | (any) | none | no | Texture restore (does nothing).
//| ShaderSetToonOutlineColor | agent, texture, colour | none | no | Sets the cartoon outline colour of the sets drawn with a texture.
//| ShaderOverrideAllToonOutlineColors | agent, colour | a table | no | Sets every cartoon outline colour, keeping the old ones in a table.
//| ShaderRestoreAllToonOutlineColorsFromTable | agent, table | none | no | Gives back the cartoon outline colours from a table.
//| ShaderSetLightGroup | agent, group name, in-scene flag (optional) | none | no | Puts every texture of the agent's mesh in a lighting group.
//| LightAddGroup | agent, group name | none | no | Adds a lighting group to the groups a light lights.
//| LightRemoveGroup | agent, group name | none | no | Removes a lighting group from the groups a light lights.
//| ShaderOverrideLightMapTexture | agent, light map, new texture | none | no | Replaces one light map of an agent.
//| ShaderOverrideLightMapTextures | agent, old prefix, new prefix, store (optional) | none | no | Replaces a numbered series of light maps of an agent.
//| ShaderOverrideLightMapTexturesInScene | scene, agent name, old prefix, new prefix | none | no | Replaces a numbered series of light maps in a scene.
//| ShaderSetAlphaBuffer | agent, value | none | no | Sets an agent's constant alpha.
//| ShaderGetAverageAlphaBuffer | agent | number | no | The mean of an agent's vertex alpha.
//| ShaderAdjustAlphaBuffer | agent, point, radius, amount | none | no | Changes an agent's vertex alpha about a point.
