// Agents: the named actors of a scene. An agent has a root node, a runtime
// property set whose parent is its record's scene properties, and the module
// objects hung on its node. Agents live in the global lists and the name map
// from their allocation until FreeAgent.
#pragma once

#include <set>
#include <unordered_map>

#include "Containers/Callbacks.h"
#include "Containers/FlatKeyTable.h"
#include "Containers/IntrusiveSet.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Node.h"

class Camera;
class Scene;

struct AgentTagWaiting;

class Agent : public WeakPointerID,
              public ListNode<Agent, 0>,
              public ListNode<Agent, 1>,
              public IntrusiveSetHook<AgentTagWaiting> {
public:
    // ---- Lifetime and lookup
    static Ptr<Agent> AllocateAgent(const String& name, Scene* scene);
    // Deletes the agent and empties the pointer.
    static void FreeAgent(Ptr<Agent>& agent);
    static Agent* FindAgent(const Symbol& name);
    // Sets up every new agent whose scene is active (guarded against re-entry).
    static void SetupNewAgents();
    void SetupAgent();
    void InitializeRuntimeProperties();

    // ---- State
    void SetVisibile(bool visible);
    void SetHidden(bool hidden) { SetVisibile(!hidden); }
    bool IsHidden() const { return mbHidden; }
    void HideChildren(bool hide, Node* node = nullptr);
    void SetName(const String& name);
    const String& GetName() const { return mName; }
    const Symbol& GetNameSymbol() const { return mNameSymbol; }

    // ---- Nodes
    Ptr<Node> GetChildNode(const Symbol& name);
    void DetatchNode();
    Node* GetNode() const { return mpNode; }
    Vector3 GetWorldPosition() { return mpNode->GetWorldPosition(); }
    Transform GetWorldTransform() { return mpNode->GetGlobalTransform(); }
    Ptr<Camera> GetViewCamera();

    // ---- Properties
    Handle<PropertySet>& GetProps() { return mhProps; }
    PropertySet* GetPropertySet() const { return mhProps.GetObject(); }
    // The first parent of the runtime set: the record's scene properties.
    Handle<PropertySet> GetSceneProperties() const;
    std::set<Handle<PropertySet>> GetClassProperties() const;
    Scene* GetScene() const { return mpScene; }
    bool IsFromReferencedScene() const { return mbFromReferencedScene; }
    void SetFromReferencedScene(bool on) { mbFromReferencedScene = on; }

    // ---- Type glue: ScriptLock/ScriptUnlock count script objects; GetName.
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static void* operator new(size_t size);
    static void  operator delete(void* p);

    static LinkedListBase<Agent, 0> msAgentList;
    static LinkedListBase<Agent, 1> msNewAgentList;
    // Live agents by name Symbol; of agents sharing a name, the oldest.
    // Agents by name Symbol, flat: joining and leaving cost the same at any count.
    static FlatKeyTable<Agent> msAgentMap;
    // The live agents whose name another holds in the map, by name and age:
    // the first under a name takes the map's place when its holder leaves.
    struct WaitingKey {
        Symbol             mName;
        unsigned long long mSerial;
        bool operator<(const WaitingKey& o) const {
            return mName < o.mName || (!(o.mName < mName) && mSerial < o.mSerial);
        }
    };
    static IntrusiveSet<WaitingKey, Agent, AgentTagWaiting> msWaitingAgents;
    static const String kRuntimeVisibilityKey;   // "Runtime: Visible"

    String                   mName;
    Symbol                   mNameSymbol;
    bool                     mbHidden = false;
    bool                     mbFromReferencedScene = false;
    bool                     mbDeleteQueued = false;   // in its scene's delete queue for this frame
    Ptr<Node>                mpNode;
    Ptr<Scene>               mpScene;
    HandleLock<PropertySet>  mhProps;
    int                      mScriptLockCount = 0;
    Callbacks<Agent>         mDestroyCallbacks;

private:
    Agent() = default;
    ~Agent() override;
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    void AttachFromSceneProperties();
    // Takes the map's place under the agent's name, or waits for it.
    void JoinAgentMap();
    void LeaveAgentMap();
    bool InAgentMap() const;

    WaitingKey mWaitingKey;  // allocation order: msAgentList keeps it
    friend struct AgentTagWaiting;
    void CallSetupScriptFunctions();
};

struct AgentTagWaiting {
    static const Agent::WaitingKey& GetKey(const Agent& a) { return a.mWaitingKey; }
};

// Agents, scenes and cameras are pointed at, never counted: scenes belong to
// the object cache, cameras to their agents' nodes.
inline void PtrModifyRefCount(Agent*, int) {}
inline void PtrModifyRefCount(Scene*, int) {}
inline void PtrModifyRefCount(Camera*, int) {}
