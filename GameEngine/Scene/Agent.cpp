// Agents: allocation and freeing, set-up of new agents (runtime properties,
// visibility, modules, script set-up functions, attachment), visibility,
// renaming and node helpers.
#include "Scene/Agent.h"

#include <set>
#include <vector>

#include "Containers/Method1.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "ObjectModel/MetaOperations.h"
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"
#include "Scene/SkeletonInstance.h"
#include "Scene/Trigger.h"
#include "Script/ScriptManager.h"
#include "lua.h"

// What this file needs of the layers above it.
static Scene::Services& Above() { return GetSceneServices().mScene; }

LinkedListBase<Agent, 0> Agent::msAgentList;
LinkedListBase<Agent, 1> Agent::msNewAgentList;
FlatKeyTable<Agent> Agent::msAgentMap;
IntrusiveSet<Agent::WaitingKey, Agent, AgentTagWaiting> Agent::msWaitingAgents;
const String Agent::kRuntimeVisibilityKey = "Runtime: Visible";

static const Symbol& RuntimeVisibleKey() {
    static const Symbol sKey(Agent::kRuntimeVisibilityKey);
    return sKey;
}

static GPool& AgentPool() {
    static GPool* sPool = new GPool(true, "Agent", (int)sizeof(Agent), 128, 128);
    return *sPool;
}

void* Agent::operator new(size_t size) { return AgentPool().Alloc((int)size, "Agent"); }
void Agent::operator delete(void* p) { AgentPool().Free(p); }

// ---- Lifetime and lookup

Ptr<Agent> Agent::AllocateAgent(const String& name, Scene* scene) {
    Agent* a = new Agent();
    msAgentList.push_back(a);
    msNewAgentList.push_back(a);
    a->mName = name;
    a->mNameSymbol = Symbol(name);
    a->mpScene = scene;
    a->mpNode = Node::Allocate();
    a->mpNode->SetAgent(a);
    a->mpNode->mName = a->mNameSymbol;
    static unsigned long long sSerial = 0;
    a->mWaitingKey.mSerial = ++sSerial;
    a->JoinAgentMap();
    return Ptr<Agent>(a);
}

bool Agent::InAgentMap() const {
    return msAgentMap.Find(mNameSymbol.GetCRC()) == this;
}

void Agent::JoinAgentMap() {
    if (!msAgentMap.Find(mNameSymbol.GetCRC())) {
        msAgentMap.Set(mNameSymbol.GetCRC(), this);
        return;
    }
    mWaitingKey.mName = mNameSymbol;
    msWaitingAgents.insert_unique(*this);
}

// An agent leaving the map hands its name to the oldest live agent that shares it.
void Agent::LeaveAgentMap() {
    if (msAgentMap.Find(mNameSymbol.GetCRC()) != this) {
        if (IntrusiveSetHook<AgentTagWaiting>::is_linked()) msWaitingAgents.erase(*this);
        return;
    }
    auto next = msWaitingAgents.lower_bound(WaitingKey{mNameSymbol, 0});
    if (next == msWaitingAgents.end() || !(next->mNameSymbol == mNameSymbol)) {
        msAgentMap.Erase(mNameSymbol.GetCRC());
        return;
    }
    Agent& heir = *next;
    msWaitingAgents.erase(heir);
    msAgentMap.Set(mNameSymbol.GetCRC(), &heir);
}

Agent::~Agent() {
    LeaveAgentMap();
    if (mpNode) {
        mpNode->FreeOwnedObjects();
        mpNode->SetAgent(nullptr);
    }
    msAgentList.remove(this);
    msNewAgentList.remove(this);
    mhProps.Clear();
    mpScene = nullptr;
    mpNode = nullptr;
}

void Agent::FreeAgent(Ptr<Agent>& agent) {
    Agent* a = agent;
    if (!a) return;
    a->mDestroyCallbacks(a);
    Trigger::ClearAgent(a);
    // Any wrapper left would point at freed memory, counted by locks or not.
    if (ScriptObject* so = ScriptManager::FindScriptObject(a).get()) ScriptManager::DestroyScriptObject(so);
    if (PropertySet* props = a->GetPropertySet()) props->RemoveAllCallbacks(a);
    agent = nullptr;
    delete a;
}

Agent* Agent::FindAgent(const Symbol& name) {
    return msAgentMap.Find(name.GetCRC());
}

// ---- Set-up

// The new agents not yet met in this pass, in list order.
static std::vector<WeakPtr<Agent>> NotYetSeen(const std::vector<WeakPtr<Agent>>& seen) {
    std::set<const Agent*> met;
    for (const WeakPtr<Agent>& a : seen)
        if (a) met.insert(a.get());
    std::vector<WeakPtr<Agent>> fresh;
    for (Agent* a : Agent::msNewAgentList)
        if (!met.count(a)) fresh.emplace_back(a);
    return fresh;
}

void Agent::SetupNewAgents() {
    static bool sbRunning = false;
    if (sbRunning || msNewAgentList.empty()) return;
    sbRunning = true;
    // Weak: set-up callbacks run scripts, and nothing they do may leave us a
    // dangling agent. Agents they create join the pass at the end of the list.
    std::vector<WeakPtr<Agent>> seen, setUp;
    for (bool first = true;; first = false) {
        const std::vector<WeakPtr<Agent>> batch = NotYetSeen(seen);
        if (batch.empty()) break;
        if (first)
            for (const WeakPtr<Agent>& a : batch)
                if (a) a->InitializeRuntimeProperties();
        for (const WeakPtr<Agent>& a : batch) {
            seen.push_back(a);
            if (!a || !a->mpScene || !a->mpScene->IsActive()) continue;
            a->SetupAgent();
            if (!a) continue;
            msNewAgentList.remove(a.get());
            setUp.push_back(a);
        }
    }
    for (WeakPtr<Agent>& a : setUp)
        if (a) a->AttachFromSceneProperties();
    setUp.clear();
    if (Above().mRestoreAgents) Above().mRestoreAgents();
    PropertySet::UpdatePropertyChanges();
    sbRunning = false;
}

static String SymbolText(const Symbol& s) {
    const String text = s.GetToolString();
    if (!text.empty()) return text;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)s.GetCRC());
    return buf;
}

void Agent::AttachFromSceneProperties() {
    PropertySet* props = GetPropertySet();
    if (!props) return;
    bool transient = false, attached = false;
    props->GetKeyValue(Scene::kSceneTransientKey, transient, PropertySet::eSearchParents);
    props->GetKeyValue(Scene::kSceneAttachedKey, attached, PropertySet::eSearchParents);
    if (transient || !attached) return;
    String targetName;
    Symbol nodeName;
    props->GetKeyValue(Scene::kSceneAttachedAgentKey, targetName, PropertySet::eSearchParents);
    props->GetKeyValue(Scene::kSceneAttachedNodeKey, nodeName, PropertySet::eSearchParents);
    // Empty names name nothing (a cleared attachment keeps "Scene: Attached").
    if (targetName.empty()) return;
    Agent* target = FindAgent(Symbol(targetName));
    if (!target) {
        ConsoleMessage(0) << "SetupNewAgents: \"" << mName << "\" is to be attached to the missing agent \""
                          << targetName << "\"; not attached\n";
        return;
    }
    if (nodeName == Symbol::EmptySymbol) return;
    Ptr<Node> node = target->GetChildNode(nodeName);
    if (!node) {
        ConsoleMessage(0) << "SetupNewAgents: \"" << mName << "\" is to be attached to the missing node \""
                          << SymbolText(nodeName) << "\" of \"" << targetName << "\"; not attached\n";
        return;
    }
    if (node == mpNode) {
        if (PropertySet* sceneProps = GetSceneProperties().GetObject()) {
            sceneProps->SetKeyValue(Scene::kSceneAttachedAgentKey, String(), true);
            sceneProps->SetKeyValue(Scene::kSceneAttachedNodeKey, Symbol(), true);
        }
        return;
    }
    mpNode->AttachTo(node, false);
}

void Agent::InitializeRuntimeProperties() {
    PropertySet* props = GetPropertySet();
    if (!props || props->ExistKey(RuntimeVisibleKey(), true)) return;
    bool visible = true;
    props->GetKeyValue(Scene::kSceneStartVisibilityKey, visible, PropertySet::eSearchParents);
    props->SetKeyValue(RuntimeVisibleKey(), visible, true);
}

void Agent::SetupAgent() {
    ConsoleMessage(4) << "SetupAgent" << ": Setting up \"" << mName << "\"\n";
    InitializeRuntimeProperties();
    if (PropertySet* props = GetPropertySet()) {
        props->AddCallback(RuntimeVisibleKey(), new Method1<Agent, bool>(this, &Agent::SetVisibile));
        props->CallAllCallbacks(this);
    }
    WeakPtr<Agent> self(this);
    SetupAgentModules(Ptr<Agent>(this));
    if (self) CallSetupScriptFunctions();
}

void Agent::CallSetupScriptFunctions() {
    WeakPtr<Agent> self(this);
    const std::vector<int> refs = ScriptManager::sOnAgentCreateFuncId;
    for (int ref : refs) {
        lua_State* L = ScriptManager::GetState();
        if (!L || !self) return;
        if (ref <= 0) continue;
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
        if (Ptr<ScriptObject> so = ScriptManager::RetrieveScriptObject(
                this, MetaClassDescription_Typed<Agent>::GetMetaClassDescription()))
            so->PushTable(L, false);
        if (const char* error = ScriptManager::ExecuteNoThread(L, top + 1))
            ConsoleMessage(0, "ScriptError") << "SetupAgent: \"" << mName << "\": " << error << "\n";
        lua_settop(L, top);
    }
}

// ---- State

void Agent::SetVisibile(bool visible) {
    if (mbHidden == !visible) return;
    mbHidden = !visible;
    if (PropertySet* props = GetPropertySet()) props->SetKeyValue(RuntimeVisibleKey(), visible, true);
    if (Above().mSetWalkAnimatorHidden) Above().mSetWalkAnimatorHidden(this, mbHidden);
    if (mpScene && mpScene->GetAgent() == this) mpScene->SetHidden(!visible);
}

void Agent::HideChildren(bool hide, Node* node) {
    Node* start = node ? node : mpNode.get();
    for (Node* c = start->GetFirstChild(); c; c = c->GetNextSibling()) {
        Agent* owner = c->GetAgent();
        if (!owner) continue;
        if (owner != this) {
            owner->SetHidden(hide);
            owner->HideChildren(hide, owner->mpNode);
        } else {
            HideChildren(hide, c);
        }
    }
}

void Agent::SetName(const String& name) {
    Scene::AgentInfo* info = mpScene ? mpScene->FindAgentInfoOf(this) : nullptr;
    // The record's index slot is keyed by the name Symbol: a change of case keeps it.
    const bool reindex = info && !(Symbol(name) == info->mAgentNameSymbol);
    if (reindex) mpScene->UnindexAgentInfo(info);
    // A change of case only keeps the agent's place in the map.
    const bool sameKey = Symbol(name) == mNameSymbol && InAgentMap();
    if (!sameKey) LeaveAgentMap();
    if (info) {
        info->mAgentName = name;
        info->mAgentNameSymbol = Symbol(name);
    }
    mName = name;
    mNameSymbol = Symbol(name);
    mpNode->mName = mNameSymbol;
    if (!sameKey) JoinAgentMap();
    if (reindex) mpScene->IndexAgentInfo(info);
}

// ---- Nodes and properties

Ptr<Node> Agent::GetChildNode(const Symbol& name) {
    if (SkeletonInstance* skeleton = mpNode->GetObjData<SkeletonInstance>(Symbol::EmptySymbol, false))
        if (SkeletonInstance::SklNodeData* joint = skeleton->GetNode(name)) return joint->mNode;
    return Ptr<Node>(mpNode->FindChild(name));
}

void Agent::DetatchNode() {
    while (Node* child = mpNode->GetFirstChild()) {
        if (mpNode->GetParent() && child->GetAgent() != this) child->AttachTo(mpNode->GetParent(), true);
        else child->UnAttach(true);
    }
    if (mpNode->GetParent()) mpNode->UnAttach(true);
}

Ptr<Camera> Agent::GetViewCamera() { return mpScene ? mpScene->GetViewCamera() : Ptr<Camera>(); }

Handle<PropertySet> Agent::GetSceneProperties() const {
    const PropertySet* props = GetPropertySet();
    if (!props || props->GetParentList().empty()) return Handle<PropertySet>();
    return Handle<PropertySet>(props->GetParentList().front());
}

std::set<Handle<PropertySet>> Agent::GetClassProperties() const {
    std::set<Handle<PropertySet>> parents;
    if (PropertySet* sceneProps = GetSceneProperties().GetObject()) sceneProps->GetParents(parents, false);
    return parents;
}

// ---- Type glue

static MetaOpResult AgentScriptLock(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    ++static_cast<Agent*>(obj)->mScriptLockCount;
    return eMetaOp_Succeed;
}

static MetaOpResult AgentScriptUnlock(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    --static_cast<Agent*>(obj)->mScriptLockCount;
    return eMetaOp_Succeed;
}

static MetaOpResult AgentGetName(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    *static_cast<String*>(ud) = "Agent: " + static_cast<Agent*>(obj)->mName;
    return eMetaOp_Succeed;
}

void Agent::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    // Agents are made and destroyed only by their scenes, never through the type system.
    pDesc->mGlue.New = nullptr;
    pDesc->mGlue.Delete = [](void*) {};
    pDesc->mGlue.Construct = nullptr;
    pDesc->mGlue.CopyConstruct = nullptr;
    pDesc->mGlue.Destroy = [](void*) {};
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptLock, &AgentScriptLock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, &AgentScriptUnlock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetName, &AgentGetName);
    META_MEMBER(pDesc, Agent, mName);
    META_MEMBER(pDesc, Agent, mbHidden);
    META_MEMBER(pDesc, Agent, mpNode);
    META_MEMBER(pDesc, Agent, mpScene);
    META_MEMBER(pDesc, Agent, mhProps);
}
