// Agents in scenes: records for new agents, making agents from records (with
// their runtime property sets), renaming, initial state, and releasing the
// runtime sets when agents go away.
#include <set>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"

// What this file needs of the layers above it.
static Scene::Services& Above() { return GetSceneServices().mScene; }

static const Symbol& RuntimeVisibleKey() {
    static const Symbol sKey(Agent::kRuntimeVisibilityKey);
    return sKey;
}

// The save-load manager's sets by name; without it they live in the object cache.
static Handle<PropertySet> GetRuntimeProperties(const String& name) {
    if (Above().mGetRuntimeProperties) return Above().mGetRuntimeProperties(name);
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache) return Handle<PropertySet>();
    if (HandleObjectInfo* info = cache->FindCachedObject(name)) {
        if (!info->mpObject) info->SetHandleObjectPointer(new PropertySet());
        return Handle<PropertySet>(info);
    }
    return Handle<PropertySet>(cache->AddCachedObject(name, new PropertySet()));
}

static void ReleaseRuntimePropertySet(Handle<PropertySet>& set) {
    if (Above().mReleaseRuntimeProperties) {
        Above().mReleaseRuntimeProperties(set);
        return;
    }
    if (ObjCacheMgr::spGlobalObjCache) ObjCacheMgr::spGlobalObjCache->FlushCachedObject(set.GetHandleObjectInfo());
}

// ---- Records

Scene::AgentInfo* Scene::AddAgent(const String& name, Handle<PropertySet>& classProps) {
    return AddAgent(name, classProps, Vector3::Zero, Quaternion::kIdentity, false);
}

Scene::AgentInfo* Scene::AddAgent(const String& name, Handle<PropertySet>& classProps, const Vector3& pos,
                                  const Quaternion& rot, bool transient) {
    AgentInfo* info = FindAgentInfo(Symbol(name));
    const bool isNew = info == nullptr;
    if (isNew) {
        info = new AgentInfo();
        PropertySet& props = info->mAgentSceneProps;
        props.SetKeyValue(kSceneStartVisibilityKey, true, true);
        props.SetKeyValue(kSceneAttachedKey, false, true);
        props.SetKeyValue(kSceneAttachedAgentKey, String(), true);
        props.SetKeyValue(kSceneAttachedNodeKey, Symbol(), true);
        info->mAgentName = name;
        info->mAgentNameSymbol = Symbol(name);
    }
    if (isNew || transient) {
        PropertySet& props = info->mAgentSceneProps;
        props.SetKeyValue(kSceneStartPosKey, pos, true);
        props.SetKeyValue(kSceneStartRotKey, rot, true);
        props.SetKeyValue(kSceneTransientKey, transient, true);
        SetAgentInfoProperties(info, classProps);
    }
    if (isNew) {
        mAgentList.push_back(info);
        IndexAgentInfo(info);
    }
    return info;
}

void Scene::SetAgentInfoProperties(AgentInfo* info, Handle<PropertySet>& classProps) {
    PropertySet& props = info->mAgentSceneProps;
    props.ClearParents();
    if (classProps.IsEmpty()) return;
    const PropertySet* classSet = classProps.GetObject();
    if (!classSet || !(classSet->mPropertyFlags & PropertySet::eStandsForParents)) {
        props.AddParent(classProps, false);
        return;
    }
    for (const HandleLock<PropertySet>& parent : classSet->GetParentList()) props.AddParent(parent, false);
}

// ---- Agents

Ptr<Agent> Scene::CreateAgent(const String& name, Handle<PropertySet>& classProps, const Vector3& pos,
                              const Quaternion& rot, bool transient) {
    ObjCacheMgr::ShowProgress();
    AgentInfo* info = AddAgent(name, classProps, pos, rot, transient);
    if (info->mpAgent) {
        ConsoleMessage(0) << "An agent named \"" << name << "\" already exists!\n";
    } else {
        CreateAgentFromAgentInfo(info);
        if (!mbActive)
            ConsoleMessage(0) << "WARNING! Agent '" << name << "' was created in Scene '" << mName
                              << "', but the scene has not been initialized.  Please try not to create agents in "
                                 "uninitialized scenes\n";
    }
    Agent::SetupNewAgents();
    return info->mpAgent;
}

// A class set that can't be had is dropped from the record, with a message.
static void DropMissingClassSets(Scene::AgentInfo* info) {
    std::vector<Handle<PropertySet>> missing;
    for (const HandleLock<PropertySet>& parent : info->mAgentSceneProps.GetParentList())
        if (!parent.GetObject()) missing.emplace_back(parent);
    for (Handle<PropertySet>& parent : missing) {
        ConsoleMessage(0) << "CreateAgentFromAgentInfo: The agent \"" << info->mAgentName
                          << "\" names the missing property set \"" << parent.GetObjectName() << "\"; skipped\n";
        info->mAgentSceneProps.RemoveParent(parent, PropertySet::eKeepLocalKeys);
    }
}

void Scene::CreateAgentFromAgentInfo(AgentInfo* info) {
    DropMissingClassSets(info);
    info->mpAgent = Agent::AllocateAgent(info->mAgentName, this);
    Agent* agent = info->mpAgent;
    info->mAgentSceneProps.mPropertyFlags |= PropertySet::eSceneProperties;
    if (info->mhRuntimeProps.IsEmpty() || !info->mhRuntimeProps.GetObject())
        info->mhRuntimeProps = GetRuntimeProperties(GetRuntimePropertiesName(info));
    PropertySet* runtime = info->mhRuntimeProps.GetObject();
    if (runtime) {
        runtime->ClearParents();
        runtime->AddParent(info->mAgentSceneProps.GetHandle(), false);
    }
    if (info->mhSourceScene.GetObject()) {
        BuildDeepReferenceAgentParents(info);
        agent->SetFromReferencedScene(true);
    }
    if (runtime && ((mFlags & eExcludeFromSaveGames) || info->IsTransient()))
        runtime->mPropertyFlags |= PropertySet::eNeverSaved;
    agent->mhProps = info->mhRuntimeProps;
    Vector3 pos = Vector3::Zero;
    Quaternion rot = Quaternion::kIdentity;
    if (runtime) {
        runtime->GetKeyValue(kSceneStartPosKey, pos, PropertySet::eSearchParents);
        runtime->GetKeyValue(kSceneStartRotKey, rot, PropertySet::eSearchParents);
    }
    agent->GetNode()->SetLocalPosition(pos);
    agent->GetNode()->SetLocalQuaternion(rot);
}

void Scene::RenameAgent(Ptr<Agent> agent, const String& name) {
    if (!agent) return;
    AgentInfo* info = FindAgentInfoOf(agent);
    const String oldSceneProps = info ? GetScenePropertiesName(info) : String();
    const String oldRuntime = info ? GetRuntimePropertiesName(info) : String();
    agent->SetName(name);
    if (info)
        if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) {
            cache->RenameCachedObject(oldSceneProps, GetScenePropertiesName(info));
            cache->RenameCachedObject(oldRuntime, GetRuntimePropertiesName(info));
        }
    for (Node* child = agent->GetNode()->GetFirstChild(); child; child = child->GetNextSibling()) {
        Agent* other = child->GetAgent();
        AgentInfo* otherInfo = other && other != agent ? FindAgentInfoOf(other) : nullptr;
        if (!otherInfo) continue;
        otherInfo->mAgentSceneProps.SetKeyValue(kSceneAttachedAgentKey, name, true);
        otherInfo->mAgentSceneProps.SetKeyValue(kSceneAttachedNodeKey, agent->GetNode()->mName, true);
    }
}

// ---- Initial state

static constexpr int kFromSourceScene = (int)0xF0000000;

void Scene::SetAgentInitial(Ptr<Agent> agent, int flags) {
    AgentInfo* info = FindAgentInfoOf(agent);
    if (!info) return;
    PropertySet* target = &info->mAgentSceneProps;
    if (flags & kFromSourceScene) {
        std::set<Handle<PropertySet>> parents;
        target->GetParents(parents, false);
        target = parents.empty() ? nullptr : parents.begin()->GetObject();
        if (!target) return;
    }
    Node* node = agent->GetNode();
    if (flags & 0x1) {
        for (const Symbol* key : {&kSceneStartPosKey, &kSceneStartRotKey, &kSceneAttachedKey,
                                  &kSceneAttachedAgentKey, &kSceneAttachedNodeKey})
            target->PromoteKeyToLocal(*key);
        target->SetKeyValue(kSceneStartPosKey, node->mLocalTransform.mTrans, true);
        target->SetKeyValue(kSceneStartRotKey, node->mLocalTransform.mRot, true);
        Node* parent = node->GetParent();
        target->SetKeyValue(kSceneAttachedKey, parent != nullptr, true);
        if (parent) {
            target->SetKeyValue(kSceneAttachedAgentKey, parent->GetAgent() ? parent->GetAgent()->mName : String(), true);
            target->SetKeyValue(kSceneAttachedNodeKey, parent->mName, true);
        }
    }
    if (flags & 0x2) {
        target->PromoteKeyToLocal(kSceneStartVisibilityKey);
        target->SetKeyValue(kSceneStartVisibilityKey, !agent->IsHidden(), true);
    }
}

void Scene::RestoreAgentToInitial(Ptr<Agent> agent, int flags) {
    AgentInfo* info = FindAgentInfoOf(agent);
    if (!info) return;
    const PropertySet* source = nullptr;
    Scene* sourceScene = info->mhSourceScene.GetObject();
    if ((flags & kFromSourceScene) && sourceScene) {
        AgentInfo* from = sourceScene->FindAgentInfo(info->mAgentNameSymbol);
        if (!from) return;
        source = &from->mAgentSceneProps;
    } else {
        source = info->mhRuntimeProps.GetObject();
        if (!source) return;
    }
    if (flags & 0x1) {
        Vector3 pos = Vector3::Zero;
        Quaternion rot = Quaternion::kIdentity;
        bool attached = false;
        String attachAgent;
        Symbol attachNode;
        source->GetKeyValue(kSceneStartPosKey, pos, PropertySet::eSearchParents);
        source->GetKeyValue(kSceneStartRotKey, rot, PropertySet::eSearchParents);
        source->GetKeyValue(kSceneAttachedKey, attached, PropertySet::eSearchParents);
        source->GetKeyValue(kSceneAttachedAgentKey, attachAgent, PropertySet::eSearchParents);
        source->GetKeyValue(kSceneAttachedNodeKey, attachNode, PropertySet::eSearchParents);
        agent->GetNode()->SetLocalPosition(pos);
        agent->GetNode()->SetLocalQuaternion(rot);
        if (attached)
            if (Agent* parent = Agent::FindAgent(Symbol(attachAgent)))
                if (Ptr<Node> node = parent->GetChildNode(attachNode)) agent->GetNode()->AttachTo(node, false);
    }
    if (flags & 0x2) {
        bool visible = true;
        source->GetKeyValue(kSceneStartVisibilityKey, visible, PropertySet::eSearchParents);
        agent->SetHidden(!visible);
    }
}

void Scene::RestoreAllAgentsToInitial(int flags) {
    for (AgentInfo* r : mAgentList)
        if (r->mpAgent) RestoreAgentToInitial(r->mpAgent, flags);
}

void Scene::AgentInfo::ReleaseRuntimeProperties(Ptr<Scene> scene) {
    PropertySet* runtime = mhRuntimeProps.GetObject();
    if (!runtime) return;
    const bool transient = IsTransient();
    if (transient) runtime->ClearKeys(false);
    bool release = (scene && (scene->mFlags & eExcludeFromSaveGames)) || transient || runtime->GetNumKeys() == 0;
    if (!release) {
        runtime->RemoveRedundantKeys();
        bool visible = false, startVisible = true;
        release = runtime->GetNumKeys() == 1 &&
                  runtime->GetKeyValue(RuntimeVisibleKey(), visible, PropertySet::eSearchParents) &&
                  runtime->GetKeyValue(kSceneStartVisibilityKey, startVisible, PropertySet::eSearchParents) &&
                  visible == startVisible;
    }
    runtime->ClearParents();
    if (!release) return;
    Handle<PropertySet> set = mhRuntimeProps;
    mhRuntimeProps.Clear();
    ReleaseRuntimePropertySet(set);
}
