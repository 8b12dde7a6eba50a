// The scene resource: members, the agent records and their file form, record
// lookups, referenced scenes with their deep-reference parents, and the
// render-object and viewport lists.
#include "Scene/Scene.h"

#include <algorithm>

#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Scene/Camera.h"
#include "Scene/LightGroup.h"
#include "Scene/LightInstance.h"
#include "Scene/SceneRenderObject.h"
#include "Scene/SceneServices.h"

// What this file needs of the layers above it.
static Scene::Services& Above() { return GetSceneServices().mScene; }

// The record list is never written by the member walk: the scene's own
// serializer writes the records after the members.
template <>
struct MetaTypeName<LinkedListBase<Scene::AgentInfo, 0>> {
    static String Get() { return "LinkedList<Scene::AgentInfo>"; }
};

LinkedListBase<Scene, 0> Scene::msActiveSceneList;
String Scene::mDoOpenSceneName;
String Scene::mDoOpenSceneNameEntryPoint;
std::vector<Scene::AddSceneInfo> Scene::mAddedSceneInfo;
std::vector<String> Scene::mRemoveScenes;

const Symbol& Scene::kSceneStartPosKey = StdGlobals::kSceneStartPosKey;
const Symbol& Scene::kSceneStartRotKey = StdGlobals::kSceneStartRotKey;
const Symbol& Scene::kSceneStartVisibilityKey = StdGlobals::kSceneStartVisibilityKey;
const Symbol& Scene::kSceneTransientKey = StdGlobals::kSceneTransientKey;
const Symbol& Scene::kSceneAttachedKey = StdGlobals::kSceneAttachedKey;
const Symbol& Scene::kSceneAttachedAgentKey = StdGlobals::kSceneAttachedAgentKey;
const Symbol& Scene::kSceneAttachedNodeKey = StdGlobals::kSceneAttachedNodeKey;

Scene::Scene()
    : mpRenderInstManager(Above().mCreateRenderInstManager()),
      mpShadowLightManager(Above().mCreateShadowLightManager(this)) {}

Scene::Scene(const Scene&) : Scene() {}

Scene::~Scene() {
    if (mbActive) Shutdown();
    while (AgentInfo* info = mAgentList.pop_front()) {
        if (info->mpAgent) Agent::FreeAgent(info->mpAgent);
        delete info;
    }
    for (CameraLayer* layer : mCameraLayers) delete layer;
    mCameraLayers.clear();
    DeleteLightGroups();
    mpShadowLightManager.reset();
}

// ---- Cycles in the reference tree

static bool OnPath(const std::vector<const Scene*>& path, const Scene* s) {
    return std::find(path.begin(), path.end(), s) != path.end();
}

static void ReportCycle(const char* function, const Scene* from, const Scene* to) {
    ConsoleMessage(0) << function << ": The scene \"" << from->GetName() << "\" references \"" << to->GetName()
                      << "\", which references it back; reference skipped\n";
}

// ---- Records

bool Scene::AgentInfo::IsTransient() const {
    bool transient = false;
    mAgentSceneProps.GetKeyValue(kSceneTransientKey, transient, PropertySet::eSearchParents);
    return transient;
}

Scene::AgentInfo* Scene::FindAgentInfo(const Symbol& name) { return mAgentIndex.Find(name.GetCRC()); }

Scene::AgentInfo* Scene::FindAgentInfoOf(const Agent* agent) {
    if (!agent) return nullptr;
    AgentInfo* info = FindAgentInfo(agent->mNameSymbol);
    if (info && info->mpAgent == agent) return info;
    for (AgentInfo* r : mAgentList)
        if (r->mpAgent == agent) return r;
    return nullptr;
}

void Scene::IndexAgentInfo(AgentInfo* info) {
    if (FindAgentInfo(info->mAgentNameSymbol)) ++mNumUnindexedAgentInfos;
    else mAgentIndex.Set(info->mAgentNameSymbol.GetCRC(), info);
}

void Scene::UnindexAgentInfo(AgentInfo* info) {
    const Symbol name = info->mAgentNameSymbol;
    if (FindAgentInfo(name) != info) {
        if (mNumUnindexedAgentInfos > 0) --mNumUnindexedAgentInfos;
        return;
    }
    mAgentIndex.Erase(name.GetCRC());
    // A record that shared the name (in another case) takes over the index
    // slot; without such records there is nothing to look for.
    if (mNumUnindexedAgentInfos == 0) return;
    for (AgentInfo* r : mAgentList)
        if (r != info && r->mAgentNameSymbol == name) {
            --mNumUnindexedAgentInfos;
            IndexAgentInfo(r);
            return;
        }
}

void Scene::RemoveAgentInfo(AgentInfo* info) {
    UnindexAgentInfo(info);
    mAgentList.remove(info);
    delete info;
}

void Scene::InsertAgentInfo(const String& name, const String& before) {
    AgentInfo* moved = FindAgentInfo(Symbol(name));
    AgentInfo* target = nullptr;
    for (AgentInfo* r : mAgentList)
        if (r->mAgentName == before) { target = r; break; }
    if (!moved || !target || moved == target) return;
    mAgentList.remove(moved);
    mAgentList.insert(LinkedListBase<AgentInfo, 0>::iterator(target), moved);
}

void Scene::GetAgentNames(std::set<String>& names) const {
    for (const AgentInfo* r : mAgentList) names.insert(r->mAgentName);
}

Handle<PropertySet> Scene::GetAgentSceneProperties(const String& name) {
    AgentInfo* info = FindAgentInfo(Symbol(name));
    return info ? info->mAgentSceneProps.GetHandle() : Handle<PropertySet>();
}

Handle<PropertySet> Scene::GetAgentRuntimeProperties(const String& name) {
    AgentInfo* info = FindAgentInfo(Symbol(name));
    return info ? info->mhRuntimeProps : Handle<PropertySet>();
}

String Scene::GetRuntimePropertiesName(const AgentInfo* info) const {
    return "\"" + info->mAgentName + ":" + mName + "\" Runtime Properties";
}

String Scene::GetScenePropertiesName(const AgentInfo* info) const {
    return "\"" + info->mAgentName + ":" + mName + "\" Scene Properties";
}

Agent* Scene::GetAgent() {
    AgentInfo* info = FindAgentInfo(Symbol(mName));
    return info ? info->mpAgent.get() : nullptr;
}

Handle<Scene> Scene::GetSceneHandle() const { return mpCacheRecord ? Handle<Scene>(mpCacheRecord) : Handle<Scene>(); }

// ---- The file form

bool Scene::SerializeAgentInfos(MetaStream* stream) {
    MetaClassDescription* infoDesc = MetaClassDescription_Typed<AgentInfo>::GetMetaClassDescription();
    PropertySet::DelayPostLoadOperations();
    stream->BeginBlock();
    int count = stream->IsRead() ? 0 : mAgentList.size();
    stream->serialize_int(count);
    bool ok = true;
    AgentInfo* failed = nullptr;
    if (stream->IsWrite()) {
        for (AgentInfo* r : mAgentList) ok &= PerformMetaSerialize(stream, r, infoDesc);
    } else if (count < 0 || !stream->CheckCount(count, 8, "Scene::AgentInfo")) {
        ok = false;
    } else {
        for (int i = 0; i < count && ok; ++i) {
            AgentInfo* r = new AgentInfo();
            if (PerformMetaSerialize(stream, r, infoDesc) && !stream->GetErrorBits()) mAgentList.push_back(r);
            else { failed = r; ok = false; }
        }
    }
    ok &= stream->EndBlock(MetaClassDescription_Typed<Scene>::GetMetaClassDescription());
    PropertySet::CompletePostLoadOperations();
    delete failed;
    if (stream->IsWrite() || !ok) return ok;
    for (AgentInfo* r : mAgentList) IndexAgentInfo(r);
    for (AgentInfo* r = mAgentList.head(); r;) {
        AgentInfo* next = LinkedListBase<AgentInfo, 0>::next(r);
        if (r->IsTransient()) RemoveAgentInfo(r);
        r = next;
    }
    return true;
}

MetaOpResult Scene::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                            const MetaMemberDescription* pMember, void* pUserData) {
    Scene* scene = static_cast<Scene*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    bool ok = Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) == eMetaOp_Succeed &&
              !(stream->GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
    if (ok) ok = scene->SerializeAgentInfos(stream);
    if (!ok && stream->IsRead())
        ConsoleMessage(0) << "MetaOperation_Serialize: The scene \"" << stream->GetName()
                          << "\" is damaged and can't be read\n";
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Scene::AgentInfo::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                       const MetaMemberDescription* pMember, void* pUserData) {
    AgentInfo* info = static_cast<AgentInfo*>(pObj);
    const bool writing = static_cast<MetaStream*>(pUserData)->IsWrite();
    // The record's own scene is not known here: the walks start at the record.
    const bool deep = writing && info->mhSourceScene.GetObject();
    if (deep) ClearDeepParents(info, nullptr);
    const MetaOpResult r = Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData);
    info->mAgentNameSymbol = Symbol(info->mAgentName);
    info->mAgentSceneProps.mPropertyFlags |= PropertySet::eAgentRecordSerialized;
    if (deep) BuildDeepParents(info, nullptr);
    return r;
}

void Scene::AgentInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &AgentInfo::MetaOperation_Serialize);
    META_MEMBER(pDesc, AgentInfo, mpAgent);
    META_MEMBER(pDesc, AgentInfo, mAgentName);
    META_MEMBER(pDesc, AgentInfo, mAgentSceneProps);
}

template <>
struct MetaClassDescriber<LinkedListBase<Scene::AgentInfo, 0>> {
    static MetaOpResult ObjectState(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        MetaClassDescription* desc = MetaClassDescription_Typed<Scene::AgentInfo>::GetMetaClassDescription();
        bool ok = true;
        for (Scene::AgentInfo* r : *static_cast<LinkedListBase<Scene::AgentInfo, 0>*>(obj))
            ok &= PerformMetaOperation(r, desc, nullptr, eMetaOpObjectState, &Meta::MetaOperation_ObjectState, ud) ==
                  eMetaOp_Succeed;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    static void Describe(MetaClassDescription* pDesc) {
        pDesc->mFlags |= MetaFlag_NotSerialized;
        pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &ObjectState);
    }
};

static MetaOpResult SceneGetLength(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    *static_cast<float*>(ud) = 1.0f;
    return eMetaOp_Succeed;
}

static MetaOpResult SceneSetObjectName(void* obj, const MetaClassDescription*, const MetaMemberDescription*,
                                       void* ud) {
    static_cast<Scene*>(obj)->SetName(*static_cast<const String*>(ud));
    return eMetaOp_Succeed;
}

static MetaOpResult SceneGetName(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    *static_cast<String*>(ud) = "Scene: " + static_cast<Scene*>(obj)->GetName();
    return eMetaOp_Succeed;
}

void Scene::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "scene";
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Scene::MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &SceneGetLength);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &SceneSetObjectName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetName, &SceneGetName);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpAddToCache, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            static_cast<Scene*>(obj)->mpCacheRecord = static_cast<HandleObjectInfo*>(ud);
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChore, &Meta::MetaOperation_AddToChore);
    META_MEMBER_FLAGS(pDesc, Scene, mTimeScale, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, Scene, mbActive, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, Scene, mbHidden);
    META_MEMBER(pDesc, Scene, mName);
    META_MEMBER(pDesc, Scene, mAgentList);
    META_MEMBER(pDesc, Scene, mReferencedScenes);
    META_MEMBER(pDesc, Scene, mbAfterEffectEnabled);
    META_MEMBER(pDesc, Scene, mGlowClearColor);
    META_MEMBER(pDesc, Scene, mb2DShadowEnabled);
    META_MEMBER(pDesc, Scene, m2DShadowSize);
    META_MEMBER(pDesc, Scene, m2DShadowCIntensity);
    META_MEMBER(pDesc, Scene, m2DShadowBIntensity);
    META_MEMBER(pDesc, Scene, m2DShadowZMin);
    META_MEMBER(pDesc, Scene, m2DShadowZMax);
    META_MEMBER(pDesc, Scene, mFXColorActive);
    META_MEMBER(pDesc, Scene, mFXColor);
    META_MEMBER(pDesc, Scene, mFXColorOpacity);
    META_MEMBER(pDesc, Scene, mFXLevelsActive);
    META_MEMBER(pDesc, Scene, mFXLevelsBlack);
    META_MEMBER(pDesc, Scene, mFXLevelsWhite);
    META_MEMBER(pDesc, Scene, mFXLevelsIntensity);
}

// ---- Referenced scenes

void Scene::Reference(Handle<Scene> handle) {
    Scene* other = handle.GetObject();
    if (!other) return;
    if (other == this) {
        ConsoleMessage(0) << "Reference: The scene \"" << mName << "\" can't reference itself\n";
        return;
    }
    for (const HandleLock<Scene>& h : mReferencedScenes)
        if (h == handle) return;
    mReferencedScenes.Push_Back(HandleLock<Scene>(handle));
    if (mbActive) handle.GetHandleObjectInfo()->ModifyLockCount(1);
    CreateReferencedAgents();
}

void Scene::CreateReferencedAgents() {
    for (int i = 0; i < mReferencedScenes.GetSize(); ++i) {
        const Handle<Scene> refHandle(mReferencedScenes[i]);
        Scene* ref = refHandle.GetObject();
        if (!ref) continue;
        if (ref == this) {
            ReportCycle("CreateReferencedAgents", this, ref);
            continue;
        }
        for (AgentInfo* r : ref->mAgentList) {
            std::vector<const Scene*> path;
            r->DeepReferenceFixUp(GetSceneHandle(), this, nullptr, path);
            AgentInfo* mine = FindAgentInfo(r->mAgentNameSymbol);
            if (!mine) {
                mine = new AgentInfo();
                mine->mAgentName = r->mAgentName;
                mine->mAgentNameSymbol = r->mAgentNameSymbol;
                mine->mhSourceScene = refHandle;
                mAgentList.push_back(mine);
                IndexAgentInfo(mine);
            }
            if (mine->mpAgent) {
                ConsoleMessage(0) << "CreateReferencedAgents" << ": An agent named \"" << mine->mAgentName
                                  << "\" already exists\n";
                ConsoleMessage(0) << "CreateReferencedAgents" << ": Can't create referenced agent.\n";
                continue;
            }
            if (!mine->mhSourceScene.GetObject()) mine->mhSourceScene = refHandle;
            CreateAgentFromAgentInfo(mine);
        }
    }
}

void Scene::AgentInfo::DeepReferenceFixUp(Handle<Scene> scene, AgentInfo* target) {
    std::vector<const Scene*> path;
    if (Scene* x = scene.GetObject()) DeepReferenceFixUp(scene, x, target, path);
}

void Scene::AgentInfo::DeepReferenceFixUp(const Handle<Scene>& handle, Scene* x, AgentInfo* target,
                                          std::vector<const Scene*>& path) {
    if (OnPath(path, x)) {
        ReportCycle("DeepReferenceFixUp", path.back(), x);
        return;
    }
    path.push_back(x);
    AgentInfo* mine = x->FindAgentInfo(mAgentNameSymbol);
    for (int i = 0; i < x->mReferencedScenes.GetSize(); ++i) {
        const Handle<Scene> h(x->mReferencedScenes[i]);
        if (Scene* y = h.GetObject()) DeepReferenceFixUp(h, y, mine, path);
    }
    path.pop_back();
    if (mine && target) target->mhSourceScene = handle;
}

void Scene::BuildDeepReferenceAgentParents(AgentInfo* info) { BuildDeepParents(info, this); }

void Scene::BuildDeepParents(AgentInfo* info, const Scene* owner) {
    std::vector<const Scene*> seen;
    if (owner) seen.push_back(owner);
    for (AgentInfo* cur = info;;) {
        Scene* source = cur->mhSourceScene.GetObject();
        if (!source) return;
        if (OnPath(seen, source)) {
            ReportCycle("BuildDeepReferenceAgentParents", seen.empty() ? source : seen.back(), source);
            return;
        }
        seen.push_back(source);
        AgentInfo* b = source->FindAgentInfo(info->mAgentNameSymbol);
        if (!b) return;
        cur->mAgentSceneProps.AddParent(b->mAgentSceneProps.GetHandle(), false);
        if (b->mhSourceScene.IsEmpty()) return;
        cur = b;
    }
}

void Scene::ClearDeepReferencedAgents(AgentInfo* info) { ClearDeepParents(info, this); }

void Scene::ClearDeepParents(AgentInfo* info, const Scene* owner) {
    std::vector<std::pair<AgentInfo*, AgentInfo*>> levels;   // (record, the record it inherits from)
    std::vector<const Scene*> seen;
    if (owner) seen.push_back(owner);
    for (AgentInfo* cur = info;;) {
        Scene* source = cur->mhSourceScene.GetObject();
        AgentInfo* b = source ? source->FindAgentInfo(info->mAgentNameSymbol) : nullptr;
        levels.emplace_back(cur, b);
        if (!b || OnPath(seen, source)) break;
        seen.push_back(source);
        cur = b;
    }
    // Deepest first, as the recursion would.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        PropertySet& props = it->first->mAgentSceneProps;
        const PropertySet* deep = it->second ? &it->second->mAgentSceneProps : nullptr;
        std::vector<Handle<PropertySet>> remove;
        for (const HandleLock<PropertySet>& p : props.GetParentList()) {
            const PropertySet* parent = p.GetObject();
            if (parent && ((parent->mPropertyFlags & PropertySet::eSceneProperties) || parent == deep))
                remove.emplace_back(p);
        }
        for (Handle<PropertySet>& p : remove) props.RemoveParent(p, PropertySet::eKeepLocalKeys);
    }
}

void Scene::ClearReferencedAgents() {
    for (AgentInfo* r : mAgentList)
        if (r->mhSourceScene.GetObject()) ClearDeepReferencedAgents(r);
}

void Scene::LockReferencedScenes(int delta, std::vector<const Scene*>& path) {
    path.push_back(this);
    for (int i = 0; i < mReferencedScenes.GetSize(); ++i) {
        Scene* ref = mReferencedScenes[i].GetObject();
        if (!ref) continue;
        if (OnPath(path, ref)) { ReportCycle(delta > 0 ? "LockReferencedScenes" : "UnlockReferencedScenes", this, ref); continue; }
        HandleObjectInfo* info = mReferencedScenes[i].GetHandleObjectInfo();
        if (delta > 0 || info->mLockCount > 0) info->ModifyLockCount(delta);
        ref->LockReferencedScenes(delta, path);
    }
    path.pop_back();
}

void Scene::LockReferencedScenes() {
    std::vector<const Scene*> path;
    LockReferencedScenes(1, path);
}

void Scene::UnlockReferencedScenes() {
    std::vector<const Scene*> path;
    LockReferencedScenes(-1, path);
}

// ---- Render objects and viewports

// An object joins at the end of its layer, before the first object of a higher one.
void Scene::AddRenderObject(SceneRenderObject* obj) {
    if (!obj) return;
    RemoveRenderObject(obj);
    const int layer = obj->GetRenderLayer();
    const auto higher = mLayerRuns.upper_bound(layer);
    const auto it = mRenderObjects.insert(higher == mLayerRuns.end() ? mRenderObjects.end() : higher->second.mFirst, obj);
    ++mLayerRuns.try_emplace(layer, LayerRun{it, 0}).first->second.mCount;
    mRenderObjectIndex[obj] = RenderObjectPlace{it, layer};
}

void Scene::RemoveRenderObject(SceneRenderObject* obj) {
    const auto found = mRenderObjectIndex.find(obj);
    if (found == mRenderObjectIndex.end()) return;
    const RenderObjectPlace place = found->second;
    mRenderObjectIndex.erase(found);
    const auto run = mLayerRuns.find(place.mLayer);
    if (--run->second.mCount == 0) mLayerRuns.erase(run);
    else if (run->second.mFirst == place.mIt) run->second.mFirst = std::next(place.mIt);
    mRenderObjects.erase(place.mIt);
}

void Scene::AddRenderViewport(RenderObject_Viewport* viewport) { mViewports.push_back(viewport); }

void Scene::RemoveRenderViewport(RenderObject_Viewport* viewport) { std::erase(mViewports, viewport); }

// ---- Lights and light groups

void Scene::AddLightInstance(LightInstance* light) { mLightList.push_back(light); }

void Scene::RemoveLightInstance(LightInstance* light) {
    mLightList.remove(light);
    // Not created: at shutdown the groups are gone before the lights.
    for (const String& name : light->mGroups)
        if (LightGroup* group = GetLightGroup(Symbol(name), false)) group->RemoveLight(light);
}

LightGroup* Scene::CreateLightGroup(const Symbol& name) {
    LightGroup* group = new LightGroup(name);
    mLightGroups.push_back(group);
    return group;
}

LightGroup* Scene::GetLightGroup(const Symbol& name, bool create) {
    for (LightGroup* group : mLightGroups)
        if (group->mName == name) return group;
    return create ? CreateLightGroup(name) : nullptr;
}

void Scene::DeleteLightGroups() {
    while (LightGroup* group = mLightGroups.pop_front()) delete group;
}

void Scene::SetWalkBoxes(Handle<WalkBoxes> boxes) {
    // The same type: the record itself, no conversion by name.
    mhWalkBoxes.SetObject(boxes.GetHandleObjectInfo());
    mhWalkBoxes.GetHandleObjectPointer();
}
