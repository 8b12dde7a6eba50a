// The mesh render object: its keys, its per-object instances of the mesh's
// textures and triangle sets, overrides, lighting groups and alpha streams.
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderObject_MeshDrawCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Containers/MetaInitialize.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PropertySet.h"
#include "Render/Q5Texture.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderServices.h"
#include "Scene/Agent.h"
#include "Scene/MoviePlayer.h"
#include "Scene/Node.h"

// What this file needs of the layers above it.
static D3DMesh::Services& Above() { return GetRenderServices().mMesh; }

GPool& RenderObject_Mesh::smMyGPool = *new GPool(false, "RenderObject_Mesh", sizeof(RenderObject_Mesh), 1024, 64);

void* RenderObject_Mesh::operator new(size_t size) { return smMyGPool.Alloc((int)size, "RenderObject_Mesh"); }
void RenderObject_Mesh::operator delete(void* block) {
    if (block) smMyGPool.Free(block);
}

// Room for n elements in all, so that filling never moves them.
template <class T>
static void Reserve(DCArray<T>& a, int n) {
    if (n > a.GetCapacity()) a.Resize(n - a.GetCapacity());
}

RenderObject_Mesh::RenderObject_Mesh(Scene* scene) : RenderObjectInterface(scene) {}

RenderObject_Mesh::~RenderObject_Mesh() {
    Handle<D3DMesh> none;
    SetMesh(none);
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    delete mpAlphaStream;
    delete mpSoftwareStream;
}

// ---- Keys

template <class T, class M>
static void AddKey(PropertySet* props, const char* key, RenderObject_Mesh* mesh, M method) {
    props->AddCallback(Symbol(key), new Method1<RenderObject_Mesh, T>(mesh, method));
}

void RenderObject_Mesh::SetAgent(Ptr<Agent> agent) {
    if (mpAgent && mpAgent != agent)
        if (PropertySet* old = mpAgent->GetPropertySet()) old->RemoveAllCallbacks(this);
    RenderObjectInterface::SetAgent(agent);
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    using M = RenderObject_Mesh;
    AddKey<Handle<D3DMesh>>(props, "D3D Mesh", this, &M::SetMesh);
    AddKey<bool>(props, "Camera Facing", this, &M::SetCameraFacing);
    AddKey<CameraFacingTypes>(props, "Camera Facing Type", this, &M::SetCameraFacingType);
    AddKey<float>(props, "Render Global Scale", this, &M::SetGlobalScale);
    AddKey<Vector3>(props, "Render Axis Scale", this, &M::SetAxisScale);
    AddKey<int>(props, "Render Layer", this, &M::SetRenderLayerKey);
    AddKey<bool>(props, "Render Depth Test", this, &M::SetZTest);
    AddKey<bool>(props, "Render Depth Write", this, &M::SetZWrite);
    AddKey<bool>(props, "Render Depth Write Alpha", this, &M::SetZWriteAlpha);
    AddKey<bool>(props, "Render 3D Alpha", this, &M::Set3DAlpha);
    AddKey<Map<String, String>>(props, "Render Texture Overrides", this, &M::SetTextureOverrides);
    AddKey<Map<String, String>>(props, "Render LightMap Overrides", this, &M::SetLightMapOverrides);
    AddKey<Map<Symbol, Symbol>>(props, "Render Lighting Groups", this, &M::SetLightingGroups);
    AddKey<float>(props, "Render Constant Alpha", this, &M::SetAlphaStream);
    AddKey<bool>(props, "Render Color Write", this, &M::SetColorWrite);
    AddKey<bool>(props, "Render Force As Alpha", this, &M::SetForceAsAlpha);
    AddKey<ZTestFunction>(props, "Render Depth Test Function", this, &M::SetZFunction);
    AddKey<String>(props, "Render Share Skeleton With Agent", this, &M::SetSharedSkeleton);
    AddKey<bool>(props, "Render Cull", this, &M::SetCulling);
    AddKey<bool>(props, "Cast Shadow", this, &M::SetCastShadow);
    AddKey<bool>(props, "Receive Shadows", this, &M::SetReceiveShadow);
    AddKey<float>(props, "Receive Shadow Intensity", this, &M::SetReceiveShadowIntensity);
    AddKey<bool>(props, "Cast 2D Shadow", this, &M::SetCast2DShadow);
    AddKey<bool>(props, "Render FX Cartoon", this, &M::SetFXRenderCartoon);
    props->CallAllCallbacks(this);
}

void RenderObject_Mesh::SetForceAsAlpha(bool on) {
    mbForceAsAlpha = on;
    if (on) mbZWrite = true;
}

void RenderObject_Mesh::SetSharedSkeleton(const String& agentName) {
    mbShareSkeleton = !agentName.empty();
    mSharedSkeletonAgentName = agentName;
}

// Stores a value that the material interfaces read, marking them for a rebuild.
template <class T>
static void StoreDirty(T& field, const T& value, bool& dirty) {
    if (field == value) return;
    field = value;
    dirty = true;
}

void RenderObject_Mesh::SetReceiveShadowIntensity(float v) { StoreDirty(mRecShadowsIntensity, v, mbEffectParametersDirty); }
void RenderObject_Mesh::SetFogEnabled(bool on) { StoreDirty(mbFogEnabled, on, mbEffectParametersDirty); }
void RenderObject_Mesh::SetFogColor(const Color& c) { StoreDirty(mFogColor, c, mbEffectParametersDirty); }
void RenderObject_Mesh::SetFogNearPlane(float v) { StoreDirty(mFogNearPlane, v, mbEffectParametersDirty); }
void RenderObject_Mesh::SetFogFarPlane(float v) { StoreDirty(mFogFarPlane, v, mbEffectParametersDirty); }

// ---- The mesh and the instances

bool RenderObject_Mesh::SetsMatchMesh(const D3DMesh* mesh) const {
    return mTriangleSetInstances.size() == size_t(mesh->mTriangleSets.GetSize()) &&
           mTextureInstances.GetSize() == mesh->mDiffuseTextureNames.GetSize() &&
           mLightMapTextureInstances.GetSize() == mesh->mLightmapTextureNames.GetSize() &&
           mVertexAnimationInstances.size() == size_t(mesh->mVertexAnimations.GetSize());
}

static RenderObject_Mesh::TextureInstance MakeTextureInstance(const String& name) {
    RenderObject_Mesh::TextureInstance t;
    t.mTextureName = name;
    t.mTextureSymbol = Symbol(name);
    t.mhDrawnTexture = Handle<Q5Texture>(name);
    return t;
}

void RenderObject_Mesh::BuildInstances(D3DMesh* mesh) {
    mbHasGlow = mbHasAlpha = false;
    mbAnySelfIlluminated = mbAnyLightMapped = false;
    mAverageAmbientColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    mTriangleSetInstances.clear();
    mTextureInstances.Clear();
    mLightMapTextureInstances.Clear();
    mVertexAnimationInstances.clear();
    mbForceZPassChecked = false;
    if (!mesh) return;
    const int numSets = mesh->mTriangleSets.GetSize();
    mTriangleSetInstances.resize(size_t(numSets));
    Color sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < numSets; ++i) {
        D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        mTriangleSetInstances[size_t(i)].mAlphaMode = set.GetAlphaMode();
        if (set.mGlowIntensity > 0.0f) mbHasGlow = true;
        if (set.mAlphaMode != 0 && set.mAlphaMode != 3) mbHasAlpha = true;
        if (set.mbSelfIlluminated) mbAnySelfIlluminated = true;
        if (set.mhLightMap) mbAnyLightMapped = true;
        sum = Color(sum.r + set.mAmbientColor.r, sum.g + set.mAmbientColor.g, sum.b + set.mAmbientColor.b,
                    sum.a + set.mAmbientColor.a);
    }
    if (numSets > 0) {
        const float n = float(numSets);
        mAverageAmbientColor = Color(sum.r / n, sum.g / n, sum.b / n, sum.a / n);
    }
    mMeshBoundingSphere = mesh->GetBoundingSphere();
    mMeshBoundingBox = mesh->mBoundingBox;
    // Reserved to the final size first: instances never move once filled.
    Reserve(mTextureInstances, mesh->mDiffuseTextureNames.GetSize());
    Reserve(mLightMapTextureInstances, mesh->mLightmapTextureNames.GetSize());
    for (int i = 0; i < mesh->mDiffuseTextureNames.GetSize(); ++i)
        mTextureInstances.Push_Back(MakeTextureInstance(mesh->mDiffuseTextureNames[i]));
    for (int i = 0; i < mesh->mLightmapTextureNames.GetSize(); ++i)
        mLightMapTextureInstances.Push_Back(MakeTextureInstance(mesh->mLightmapTextureNames[i]));
    mVertexAnimationInstances.resize(size_t(mesh->mVertexAnimations.GetSize()));
}

void RenderObject_Mesh::SyncInstancesWithMesh(D3DMesh* mesh) {
    if (!mesh || SetsMatchMesh(mesh)) return;
    BuildInstances(mesh);
    mbEffectParametersDirty = true;
    if (MoviePlayer* player = mpAgent && mpAgent->GetNode()
                                  ? mpAgent->GetNode()->GetObjData<MoviePlayer>(Symbol::EmptySymbol, false)
                                  : nullptr)
        player->RelinkTexture();
}

void RenderObject_Mesh::SetMesh(Handle<D3DMesh>& mesh) {
    if (mesh == mhD3DMesh) return;
    if (mpDrawCache) mpDrawCache->mbValid = false;
    mLightGroupName = Symbol("default");
    mbPreparedToDraw = false;
    mbEffectParametersDirty = true;
    mhD3DMesh = mesh;
    delete mpAlphaStream;
    mpAlphaStream = nullptr;
    mpMesh = nullptr;
    BuildInstances(mhD3DMesh.GetObject());
    delete mpSoftwareStream;
    mpSoftwareStream = nullptr;
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::GetTextureInstance(const Symbol& name) {
    for (TextureInstance& t : mTextureInstances)
        if (t.mTextureSymbol == name) return &t;
    return nullptr;
}

void RenderObject_Mesh::SetTextureInstances(const std::vector<String>& names) {
    mTextureInstances.Clear();
    for (const String& name : names) mTextureInstances.Push_Back(MakeTextureInstance(name));
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (MoviePlayer* player = node ? node->GetObjData<MoviePlayer>(Symbol::EmptySymbol, false) : nullptr)
        player->RelinkTexture();
}

// ---- Preparing

static void LoadMap(const Handle<Q5Texture>& map, const D3DMesh& mesh, const char* kind) {
    if (map.IsEmpty() || map.GetObject()) return;
    const HandleObjectInfo* info = map.GetHandleObjectInfo();
    ConsoleMessage(0) << "Mesh: \"" << mesh.mName << "\" failed to load " << kind << " \""
                      << (info ? info->GetObjectName() : String()) << "\".\n";
}

bool RenderObject_Mesh::PrepareToDraw() {
    if (mhD3DMesh.IsEmpty() || !mhD3DMesh.HasObject()) return false;
    if (IsPreparedToDraw()) return true;
    HandleLock<D3DMesh> lock(mhD3DMesh);
    D3DMesh* mesh = mhD3DMesh.GetObject();
    if (!mesh) return false;
    mpMesh = mesh;
    SyncInstancesWithMesh(mesh);
    for (int i = 0; i < mesh->mTriangleSets.GetSize(); ++i) {
        const D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        LoadMap(set.mhDiffuseMap, *mesh, "diffuse map");
        LoadMap(set.mhDetailMap, *mesh, "detail map");
        LoadMap(set.mhLightMap, *mesh, "light map");
        LoadMap(set.mhEnvMap, *mesh, "env map");
        LoadMap(set.mhBumpMap, *mesh, "bump map");
        LoadMap(set.mhSpecularColorMap, *mesh, "specular color map");
        LoadMap(set.mhAmbientMap, *mesh, "ambient map");
    }
    mbPreparedToDraw = true;
    mRenderMeshID = int(mesh->mRenderId);
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->CallAllCallbacks(this);
    return true;
}

bool RenderObject_Mesh::IsPreparedToDraw() {
    if (!mbPreparedToDraw) return false;
    D3DMesh* mesh = mhD3DMesh.IsEmpty() ? nullptr : mhD3DMesh.GetObject();
    if (!mesh) return true;
    if (int(mesh->mRenderId) != mRenderMeshID) {
        mbPreparedToDraw = false;
        return false;
    }
    return true;
}

// ---- Overrides and lighting groups

// Applies one override pair to an instance: empty hides, an existing texture shows.
static void ApplyOverride(RenderObject_Mesh::TextureInstance& t, const String& replacement) {
    if (replacement.empty()) {
        t.mbTextureHidden = true;
        t.mbScriptOverride = false;
        return;
    }
    Handle<Q5Texture> texture(replacement);
    if (!texture.HasObject()) return;
    t.mhDrawnTexture = texture;
    t.mbScriptOverride = false;
}

void RenderObject_Mesh::SetTextureOverrides(const Map<String, String>& overrides) {
    if (!IsPreparedToDraw()) return;
    for (TextureInstance& t : mTextureInstances) {
        if (t.mbScriptOverride) continue;
        t.mhDrawnTexture = Handle<Q5Texture>(t.mTextureName);
        t.mbTextureHidden = false;
    }
    for (const auto& [name, replacement] : overrides)
        if (TextureInstance* t = GetTextureInstance(Symbol(name))) ApplyOverride(*t, replacement);
}

void RenderObject_Mesh::SetLightMapOverrides(const Map<String, String>& overrides) {
    if (!IsPreparedToDraw()) return;
    D3DMesh* mesh = GetMesh();
    if (mesh && mLightMapTextureInstances.GetSize() == mesh->mLightmapTextureNames.GetSize()) {
        for (int i = 0; i < mLightMapTextureInstances.GetSize(); ++i) {
            TextureInstance& t = mLightMapTextureInstances[i];
            if (t.mbScriptOverride) continue;
            t.mhDrawnTexture = Handle<Q5Texture>(mesh->mLightmapTextureNames[int(i)]);
            t.mbTextureHidden = false;
        }
    }
    for (const auto& [name, replacement] : overrides) {
        for (TextureInstance& t : mLightMapTextureInstances) {
            const HandleObjectInfo* info = t.mhDrawnTexture.GetHandleObjectInfo();
            if (info && info->GetObjectName().IsEquivalentTo(name)) {
                ApplyOverride(t, replacement);
                break;
            }
        }
    }
}

void RenderObject_Mesh::SetLightingGroups(const Map<Symbol, Symbol>& groups) {
    if (!IsPreparedToDraw()) return;
    const Symbol kDefault("default");
    std::vector<Symbol> candidates;
    for (const auto& entry : groups) candidates.push_back(entry.second);
    if (candidates.empty()) candidates.push_back(kDefault);
    const bool simple = mpMesh && mpMesh->mbSimpleLights;
    for (size_t c = 0; c < candidates.size(); ++c) {
        mLightGroupName = candidates[c];
        bool failed = false;
        for (TextureInstance& t : mTextureInstances) {
            auto it = groups.find(t.mTextureSymbol);
            t.mLightGroup = it != groups.end() ? it->second : kDefault;
            if (simple && t.mLightGroup != mLightGroupName) failed = true;
        }
        if (!failed) return;
    }
    ConsoleMessage(0) << " **** " << (mpMesh ? mpMesh->mName : String()) << " won't work with simple lights\n";
}

// ---- Alpha streams

static bool IsOpenGL2() { return !Above().mIsOpenGL2 || Above().mIsOpenGL2(); }

void RenderObject_Mesh::SetAlphaStream(float alpha) {
    if (alpha < 0.0f) {
        mbConstantAlpha = false;
        mAlphaStreamValue = -1.0f;
        return;
    }
    mbConstantAlpha = true;
    if (alpha == mAlphaStreamValue || !GetMesh()) return;
    if (!IsOpenGL2()) {
        if (!mpAlphaStream) CreateDynamicAlphaValueStream();
        if (mpAlphaStream) {
            mpAlphaStream->SetConstantValue(&alpha);
            std::fill(mAlphaValues.begin(), mAlphaValues.end(), alpha);
        }
    }
    mAlphaStreamValue = alpha;
    mbZWrite = true;
}

void RenderObject_Mesh::CreateDynamicAlphaValueStream() {
    D3DMesh* mesh = GetMesh();
    if (!mesh) return;
    delete mpAlphaStream;
    // Opaque to start with; the values are kept here too, as GL buffers are not read back.
    mAlphaValues.assign(size_t(std::max(0, mesh->GetVertCount())), 1.0f);
    mpAlphaStream = new Q5VertexBuffer();
    mpAlphaStream->CreateStream(mesh->GetVertCount(), 4, 6, 1, mAlphaValues.data());
    mpAlphaStream->AddVertexComponent(5, 0, 1, 1);
}

// Vertex i's position from the mesh's copy, its alpha from the object's copy,
// and the whole stream sent again.
void RenderObject_Mesh::AdjustAlphaStream(const Vector3& centre, float radius, float amount) {
    D3DMesh* mesh = GetMesh();
    if (!mesh) return;
    if (!mpAlphaStream) {
        mesh->AdjustAlphaStream(centre, radius, amount);
        return;
    }
    if (radius <= 0.0f || mAlphaValues.size() != size_t(std::max(0, mpAlphaStream->mNumVerts))) return;
    const size_t n = std::min(mAlphaValues.size(), mesh->mPositions.size());
    for (size_t i = 0; i < n; ++i) {
        const Vector3 d = mesh->mPositions[i] - centre;
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dist >= radius) continue;
        const float f = 1.0f - dist / radius;
        mAlphaValues[i] = std::clamp(mAlphaValues[i] + amount * f * f, 0.0f, 1.0f);
    }
    if (!mpAlphaStream->Lock()) return;
    if (void* data = mpAlphaStream->GetData()) std::memcpy(data, mAlphaValues.data(), mAlphaValues.size() * sizeof(float));
    mpAlphaStream->Unlock();
}

float RenderObject_Mesh::GetAverageAlphaStreamValue() {
    D3DMesh* mesh = GetMesh();
    if (!mesh) return 1.0f;
    if (!mpAlphaStream) return mesh->GetAverageAlphaStreamValue();
    const size_t n = std::min(size_t(std::max(0, mesh->GetVertCount())), mAlphaValues.size());
    if (n == 0) return 1.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) sum += mAlphaValues[i];
    return sum / float(n);
}

// ---- Property value types of the keys

namespace {

MetaOpResult EditorOpSucceeds(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

// Known from start-up, so property files can name them.
struct RegisterMeshValueTypes {
    RegisterMeshValueTypes() {
        Meta::AddTypeRegistration([] {
            MetaClassDescription_Typed<CameraFacingTypes>::GetMetaClassDescription();
            MetaClassDescription_Typed<ZTestFunction>::GetMetaClassDescription();
            MetaClassDescription_Typed<Handle<D3DMesh>>::GetMetaClassDescription();
            MetaClassDescription_Typed<RenderObjectInterface>::GetMetaClassDescription();
            MetaClassDescription_Typed<RenderObject_Mesh>::GetMetaClassDescription();
        });
    }
} gRegisterMeshValueTypes;

}  // namespace

void RenderObject_Mesh::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, RenderObject_Mesh, RenderObjectInterface);
    META_MEMBER(pDesc, RenderObject_Mesh, mbDraw);
    META_MEMBER(pDesc, RenderObject_Mesh, mbCameraFacing);
    META_MEMBER(pDesc, RenderObject_Mesh, mCamFacingType);
    META_MEMBER(pDesc, RenderObject_Mesh, mbZTest);
    META_MEMBER(pDesc, RenderObject_Mesh, mbZWrite);
    META_MEMBER(pDesc, RenderObject_Mesh, mbZWriteAlpha);
    META_MEMBER(pDesc, RenderObject_Mesh, mbZ3DAlpha);
    META_MEMBER(pDesc, RenderObject_Mesh, mZFunc);
    META_MEMBER(pDesc, RenderObject_Mesh, mbColorWrite);
    META_MEMBER(pDesc, RenderObject_Mesh, mbCulling);
    META_MEMBER(pDesc, RenderObject_Mesh, mbShowNormals);
    META_MEMBER(pDesc, RenderObject_Mesh, mbShowTangents);
    META_MEMBER(pDesc, RenderObject_Mesh, mbShowBounds);
    META_MEMBER(pDesc, RenderObject_Mesh, mObjectScale);
    META_MEMBER(pDesc, RenderObject_Mesh, mAxisScale);
    META_MEMBER(pDesc, RenderObject_Mesh, mhD3DMesh);
    META_MEMBER(pDesc, RenderObject_Mesh, mSharedSkeletonAgentName);
    META_MEMBER(pDesc, RenderObject_Mesh, mbShareSkeleton);
    META_MEMBER(pDesc, RenderObject_Mesh, mRenderMeshID);
    META_MEMBER(pDesc, RenderObject_Mesh, mTextureInstances);
    META_MEMBER(pDesc, RenderObject_Mesh, mbPreparedToDraw);
    META_MEMBER(pDesc, RenderObject_Mesh, mLightMapTextureInstances);
    META_MEMBER(pDesc, RenderObject_Mesh, mbCastShadows);
    META_MEMBER(pDesc, RenderObject_Mesh, mbReceiveShadowsNew);
    META_MEMBER(pDesc, RenderObject_Mesh, mbCast2DShadows);
    META_MEMBER(pDesc, RenderObject_Mesh, mRecShadowsIntensity);
    META_MEMBER(pDesc, RenderObject_Mesh, mbConstantAlpha);
    META_MEMBER(pDesc, RenderObject_Mesh, mAlphaStreamValue);
    META_MEMBER(pDesc, RenderObject_Mesh, mbForceAsAlpha);
    META_MEMBER(pDesc, RenderObject_Mesh, mbHasGlow);
    META_MEMBER(pDesc, RenderObject_Mesh, mbHasAlpha);
}

void CameraFacingTypes::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &EditorOpSucceeds);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPropertyBrowser, &EditorOpSucceeds);
    META_MEMBER(pDesc, CameraFacingTypes, mCameraFacingType);
}
