// The agent functions of the script API (collection gLuaCollectionLuaAgent):
// lookup, lifetime and hierarchy; local and world transforms; boxes; the
// relation of agents to the screen and the cursor; property sets and values.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Containers/Map.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Foundation/Metrics.h"
#include "Foundation/Polar.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Transform.h"
#include "Game/GameWindow.h"
#include "Movement/Mover.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Render/RenderDevice.h"
#include "Render/D3DMesh.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"
#include "Script/LUAFunction.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaResourceName.h"

static constexpr float kDegToRad = 0.017453292f;
static constexpr float kRadToDeg = 57.29578f;

// ---- Shared readers and pushers

static String TextArgument(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    return text ? String(text, len) : String();
}

static Vector3 VectorArgument(lua_State* L, int index) {
    Vector3 v(0.0f, 0.0f, 0.0f);
    ScriptManager::PopVector3(L, index, v);
    return v;
}

static Quaternion QuaternionArgument(lua_State* L, int index) {
    Quaternion q = Quaternion::kIdentity;
    ScriptManager::PopQuaternion(L, index, q);
    return q;
}

static Quaternion EulerDegrees(const Vector3& degrees) {
    Quaternion q;
    q.SetEuler(degrees.x * kDegToRad, degrees.y * kDegToRad, degrees.z * kDegToRad);
    return q;
}

static Vector3 DegreesOf(const Quaternion& q) {
    Vector3 e;
    q.GetEuler(e.x, e.y, e.z);
    return e * kRadToDeg;
}

static void PushAgent(lua_State* L, Agent* agent) {
    if (!agent) {
        lua_pushnil(L);
        return;
    }
    ScriptManager::RetrieveScriptObject(agent, MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
        ->PushTable(L, false);
}

static int Done(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

static int ReturnNil(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

static int ReturnVector(lua_State* L, const Vector3& v) {
    lua_settop(L, 0);
    ScriptManager::PushVector3(L, v);
    return lua_gettop(L);
}

static int ReturnBoolean(lua_State* L, bool b) {
    lua_settop(L, 0);
    lua_pushboolean(L, b);
    return 1;
}

static int ReturnAgent(lua_State* L, Agent* agent) {
    lua_settop(L, 0);
    PushAgent(L, agent);
    return lua_gettop(L);
}

static Agent* OwnerOfParent(const Agent* agent) {
    const Node* parent = agent->GetNode() ? agent->GetNode()->GetParent() : nullptr;
    return parent ? parent->GetAgent() : nullptr;
}

// A skeleton joint of the agent by name: found only when the agent has a
// skeleton instance whose skeleton has an entry of that name.
static Node* FindJointNode(Agent* agent, const String& name) {
    SkeletonInstance* inst = SkeletonInstance::Get(agent);
    const Skeleton* skeleton = inst ? inst->GetSkeleton().GetObject() : nullptr;
    const Symbol joint(name);
    if (!skeleton || skeleton->FindEntryIndex(joint) == -1) return nullptr;
    SkeletonInstance::SklNodeData* data = inst->GetNode(joint);
    return data ? data->mNode.get() : nullptr;
}

static RenderObject_Mesh* MeshObject(const Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false) : nullptr;
}

// The node a transform function works on: the root for an absent or empty
// name, else the named joint; null (after the message) when it is not found.
static Node* NodeArgument(lua_State* L, Agent* agent, int index) {
    const String name = lua_gettop(L) >= index ? TextArgument(L, index) : String();
    if (name.empty()) return agent->GetNode();
    Node* node = FindJointNode(agent, name);
    if (!node) ConsoleMessage(0, "ScriptError") << "Unable to find node named \"" << name << "\"\n";
    return node;
}

static const BoundingBox* SelectionBox(const Agent* agent) {
    const Selectable* sel = agent ? Selectable::GetSelectable(agent) : nullptr;
    return sel ? &sel->mBoundingBox : nullptr;
}

// ---- Lookup and naming

static int luaAgentFind(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        lua_settop(L, 0);
        ConsoleMessage(0) << "Warning, AgentFind called with a null agent name\n";
        lua_pushnil(L);
        return 1;
    }
    const String name = TextArgument(L, 1);
    lua_settop(L, 0);
    Agent* agent = Agent::FindAgent(Symbol(name));
    if (!agent) ConsoleMessage(0, "ScriptError") << "Unable to find an agent named \"" << name << "\"\n";
    PushAgent(L, agent);
    return 1;
}

static int luaAgentExists(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        ConsoleMessage(0, "ScriptError") << "AgentExists: No agent name specified!\n";
        return ReturnBoolean(L, false);
    }
    const String name = TextArgument(L, 1);
    return ReturnBoolean(L, Agent::FindAgent(Symbol(name)) != nullptr);
}

static int luaAgentIsValid(lua_State* L) {
    const bool valid = ScriptManager::GetAgentObject(L, 1) != nullptr;
    lua_settop(L, 0);
    if (valid) lua_pushboolean(L, true);
    else lua_pushnil(L);
    return 1;
}

static int luaAgentGetName(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const String name = agent ? agent->GetName() : String();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

static int luaAgentSetName(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const String name = TextArgument(L, 2);
    lua_settop(L, 0);
    if (!agent || !agent->GetScene()) {
        ConsoleMessage(0, "ScriptError") << "AgentSetName() -- agent is invalid or nil.";
        return 0;
    }
    agent->GetScene()->RenameAgent(agent, name);
    return 0;
}

static int luaAgentGetScene(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const Handle<Scene> scene = agent && agent->GetScene() ? agent->GetScene()->GetSceneHandle() : Handle<Scene>();
    if (!ScriptManager::PushHandle(L, scene)) lua_pushnil(L);
    return 1;
}

static int luaAgentIsReferenced(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (agent) lua_pushboolean(L, agent->IsFromReferencedScene());
    else lua_pushnil(L);
    return 1;
}

// ---- Lifetime

// The scene's create would take over the entry of a live agent of that name
// (its start values and class sets); such a name is refused here instead.
static bool NameInUse(Scene* scene, const String& name) {
    const Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(name));
    if (!info || !info->mpAgent) return false;
    ConsoleMessage(0) << "An agent named \"" << name << "\" already exists!\n";
    return true;
}

static int luaAgentCreate(lua_State* L) {
    const int n = lua_gettop(L);
    const String name = TextArgument(L, 1);
    // A resource name must stay inside the game's folders.
    const bool confined = lua_type(L, 2) != LUA_TSTRING || LuaResourceNameIsConfined("AgentCreate", TextArgument(L, 2));
    Handle<PropertySet> props;
    if (confined) props = ScriptManager::GetResourceHandle<PropertySet>(L, 2, ScriptManager::kTypeExtension);
    Vector3 pos(0.0f, 0.0f, 0.0f);
    Quaternion rot = Quaternion::kIdentity;
    Ptr<Scene> scene;
    bool hidden = false, transient = true;
    if (n >= 3 && n <= 7) {
        if (lua_istable(L, 3)) ScriptManager::PopVector3(L, 3, pos);
        if (n >= 4 && lua_istable(L, 4)) rot = EulerDegrees(VectorArgument(L, 4));
        if (n >= 5) scene = ScriptManager::GetSceneObject(L, 5);
        if (n >= 6) hidden = lua_toboolean(L, 6) != 0;
        if (n >= 7) transient = lua_toboolean(L, 7) != 0;
    }
    lua_settop(L, 0);
    if (!scene) scene = Scene::GetBottomScene();
    Ptr<Agent> agent;
    if (scene && props && props.GetObject() && !NameInUse(scene, name))
        agent = scene->CreateAgent(name, props, pos, rot, transient);
    if (!agent) {
        ConsoleMessage(0, "ScriptError") << "Unable to create agent \"" << name << "\"\n";
        lua_pushnil(L);
        return 1;
    }
    if (hidden) {
        agent->SetHidden(true);
        scene->SetAgentInitial(agent, 2);
    }
    PushAgent(L, agent);
    return 1;
}

static int luaAgentDuplicate(lua_State* L) {
    const String name = TextArgument(L, 1);
    const Ptr<Agent> source = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    Ptr<Agent> agent;
    if (source && source->GetScene()) {
        const std::set<Handle<PropertySet>> classes = source->GetClassProperties();
        Handle<PropertySet> props = classes.empty() ? Handle<PropertySet>() : *classes.begin();
        if (props && props.GetObject() && !NameInUse(source->GetScene(), name)) {
            const Transform world = source->GetNode()->GetGlobalTransform();
            agent = source->GetScene()->CreateAgent(name, props, world.mTrans, world.mRot, true);
        }
    }
    if (!agent) {
        ConsoleMessage(0, "ScriptError") << "Unable to create agent \"" << name << "\"\n";
        lua_pushnil(L);
        return 1;
    }
    PushAgent(L, agent);
    return 1;
}

static int luaAgentDestroy(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (agent && agent->GetScene()) agent->GetScene()->RequestDeleteAgent(agent);
    return 0;
}

static int luaAgentPreLoad(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (RenderObject_Mesh* mesh = MeshObject(agent)) mesh->PrepareToRender();
    return 0;
}

static int luaAgentRestore(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    int flags = 0x0FFFFFFF;
    if (lua_gettop(L) >= 2) flags = std::clamp(ScriptManager::LuaToInt(L, 2), 1, 2);
    lua_settop(L, 0);
    if (agent && agent->GetScene()) agent->GetScene()->RestoreAgentToInitial(agent, flags);
    return 0;
}

static int luaAgentInsert(lua_State* L) {
    const Ptr<Agent> a = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> b = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    if (a && b && b->GetScene()) b->GetScene()->InsertAgentInfo(a->GetName(), b->GetName());
    return 0;
}

static int luaAgentAddOnDestroyCallback(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!lua_isfunction(L, 2)) ConsoleMessage(0, "ScriptError") << "Invalid Function\n";
    if (agent) {
        // The reference lives in the main state; a script thread hands the value over.
        lua_State* main = ScriptManager::GetState();
        lua_pushvalue(L, 2);
        if (main != L) lua_xmove(L, main, 1);
        agent->mDestroyCallbacks.AddCallbackBase(new LUAFunction(lua_gettop(main)));
    }
    return Done(L);
}

// ---- Visibility and selection

static int luaAgentHide(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool hide = lua_toboolean(L, 2) != 0;
    const bool children = lua_toboolean(L, 3) != 0;
    lua_settop(L, 0);
    if (!agent) return 0;
    agent->SetHidden(hide);
    if (children) agent->HideChildren(hide, nullptr);
    return 0;
}

static int luaAgentIsHidden(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (agent) lua_pushboolean(L, agent->IsHidden());
    else lua_pushnil(L);
    return 1;
}

static int luaAgentSetSelectable(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    static const Symbol kGameSelectable("Game Selectable");
    if (agent) ScriptManager::SetPropertyValue(L, agent->GetProps(), kGameSelectable, 2);
    return Done(L);
}

// ---- Hierarchy

static int luaAgentAttach(lua_State* L) {
    const Ptr<Agent> child = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> parent = ScriptManager::GetAgentObject(L, 2);
    const bool keep = lua_gettop(L) >= 3 ? lua_toboolean(L, 3) != 0 : true;
    lua_settop(L, 0);
    if (child && parent) child->GetNode()->AttachTo(parent->GetNode(), keep);
    return 0;
}

static int luaAgentAttachToNode(lua_State* L) {
    const Ptr<Agent> child = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> parent = ScriptManager::GetAgentObject(L, 2);
    const Symbol name = ScriptManager::PopSymbol(L, 3);
    const bool keep = lua_gettop(L) >= 4 ? lua_toboolean(L, 4) != 0 : true;
    lua_settop(L, 0);
    if (!child || !parent) return 0;
    const Ptr<Node> node = name == Symbol::EmptySymbol ? Ptr<Node>(parent->GetNode()) : parent->GetChildNode(name);
    if (node) child->GetNode()->AttachTo(node, keep);
    return 0;
}

static int luaAgentDetach(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool keep = lua_gettop(L) >= 2 ? lua_toboolean(L, 2) != 0 : true;
    lua_settop(L, 0);
    if (agent) agent->GetNode()->UnAttach(keep);
    return 0;
}

static int luaAgentGetParent(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    return ReturnAgent(L, agent ? OwnerOfParent(agent) : nullptr);
}

static int luaAgentGetParentNode(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const Node* parent = agent ? agent->GetNode()->GetParent() : nullptr;
    if (parent) ScriptManager::PushSymbol(L, parent->mName);
    else lua_pushnil(L);
    return 1;
}

static int luaAgentIsAncestor(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> other = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    if (!agent || !other) {
        lua_pushnil(L);
        return 1;
    }
    bool found = false;
    // A cycle cannot form (attaching refuses descendants); the bound is a guard.
    int guard = 1 << 20;
    for (Agent* a = OwnerOfParent(agent); a && !found && guard-- > 0; a = OwnerOfParent(a)) found = a == other;
    lua_pushboolean(L, found);
    return 1;
}

static int luaAgentHasChild(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (agent) lua_pushboolean(L, agent->GetNode()->GetFirstChild() != nullptr);
    else lua_pushnil(L);
    return 1;
}

static int luaAgentGetChild(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Node* child = agent ? agent->GetNode()->GetFirstChild() : nullptr;
    return ReturnAgent(L, child ? child->GetAgent() : nullptr);
}

static int luaAgentGetChildren(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const Node* first = agent ? agent->GetNode()->GetFirstChild() : nullptr;
    if (!first || !first->GetAgent()) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    int key = 0;
    // Children that belong to no agent are left out rather than leaving holes.
    for (const Node* c = first; c; c = c->GetNextSibling()) {
        if (!c->GetAgent()) continue;
        PushAgent(L, c->GetAgent());
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

static int luaAgentGetAttachments(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (!agent || !agent->GetNode()) {
        lua_pushnil(L);
        return 1;
    }
    std::deque<Node*> queue{agent->GetNode()};
    std::vector<Agent*> found;
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        Agent* owner = node->GetAgent();
        if (!owner) continue;
        if (owner != agent.get()) {
            found.push_back(owner);
            continue;
        }
        for (Node* c = node->GetFirstChild(); c; c = c->GetNextSibling()) queue.push_back(c);
    }
    lua_createtable(L, (int)found.size(), 0);
    for (size_t i = 0; i < found.size(); ++i) {
        PushAgent(L, found[i]);
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

static int luaAgentHasNode(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const String name = TextArgument(L, 2);
    return ReturnBoolean(L, agent && !name.empty() && FindJointNode(agent, name) != nullptr);
}

// ---- Local transform

static int luaAgentGetPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    Node* node = NodeArgument(L, agent, 2);
    if (!node) return ReturnNil(L);
    return ReturnVector(L, node->mLocalTransform.mTrans);
}

static int luaAgentSetPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Vector3 pos = VectorArgument(L, 2);
    lua_settop(L, 0);
    if (agent) agent->GetNode()->SetLocalPosition(pos);
    return 0;
}

static int luaAgentGetRot(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    Node* node = NodeArgument(L, agent, 2);
    return ReturnVector(L, node ? DegreesOf(node->mLocalTransform.mRot) : Vector3(0.0f, 0.0f, 0.0f));
}

static int SetLocalRotation(lua_State* L, const Quaternion& q) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return Done(L);
    if (Node* node = NodeArgument(L, agent, 3)) node->SetLocalQuaternion(q);
    return Done(L);
}

static int luaAgentSetRot(lua_State* L) { return SetLocalRotation(L, EulerDegrees(VectorArgument(L, 2))); }
static int luaAgentSetRotFromQuat(lua_State* L) { return SetLocalRotation(L, QuaternionArgument(L, 2)); }

static void TurnLocal(Agent* agent, const Quaternion& turn) {
    Node* node = agent->GetNode();
    node->SetLocalQuaternion(node->mLocalTransform.mRot * turn);
}

static int luaAgentIncYRot(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const float degrees = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (agent) TurnLocal(agent, Quaternion(Vector3::Up, degrees * kDegToRad));
    return 0;
}

static int luaAgentIncRot(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Vector3 axis = VectorArgument(L, 2);
    const float degrees = (float)lua_tonumber(L, 3);
    lua_settop(L, 0);
    if (agent) TurnLocal(agent, Quaternion(axis, degrees * kDegToRad));
    return 0;
}

// Only exactly two arguments with a true second select the world orientation.
static int DirectionOf(lua_State* L, const Vector3& axis) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool world = lua_gettop(L) == 2 && lua_toboolean(L, 2);
    if (!agent) return ReturnNil(L);
    Node* node = agent->GetNode();
    return ReturnVector(L, axis * (world ? node->GetWorldQuaternion() : node->mLocalTransform.mRot));
}

static int luaAgentGetForwardVec(lua_State* L) { return DirectionOf(L, Vector3::Forward); }
static int luaAgentGetRightVec(lua_State* L) { return DirectionOf(L, Vector3::Right); }

// ---- World transform

static int luaAgentGetWorldPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    Node* node = NodeArgument(L, agent, 2);
    if (!node) return ReturnNil(L);
    return ReturnVector(L, node->GetWorldPosition());
}

static int luaAgentSetWorldPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Vector3 pos = VectorArgument(L, 2);
    lua_settop(L, 0);
    if (agent) agent->GetNode()->SetWorldPosition(pos);
    return 0;
}

static int luaAgentGetWorldRot(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    return ReturnVector(L, DegreesOf(agent->GetNode()->GetWorldQuaternion()));
}

static int luaAgentGetWorldRotQuat(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    const Quaternion q = agent->GetNode()->GetWorldQuaternion();
    lua_settop(L, 0);
    ScriptManager::PushQuaternion(L, q);
    return 1;
}

static int SetWorldRotation(lua_State* L, const Quaternion& q) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (agent) agent->GetNode()->SetWorldQuaternion(q);
    return 0;
}

static int luaAgentSetWorldRot(lua_State* L) { return SetWorldRotation(L, EulerDegrees(VectorArgument(L, 2))); }
static int luaAgentSetWorldRotFromQuat(lua_State* L) { return SetWorldRotation(L, QuaternionArgument(L, 2)); }

template <class F>
static int WorldConversion(lua_State* L, F convert) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Vector3 v = VectorArgument(L, 2);
    if (!agent) return ReturnNil(L);
    return ReturnVector(L, convert(v, agent->GetNode()->GetGlobalTransform()));
}

static int luaAgentLocalToWorld(lua_State* L) {
    return WorldConversion(L, [](const Vector3& p, const Transform& t) { return p * t; });
}
static int luaAgentWorldToLocal(lua_State* L) {
    return WorldConversion(L, [](const Vector3& p, const Transform& t) { return p / t; });
}
static int luaAgentRotateToWorld(lua_State* L) {
    return WorldConversion(L, [](const Vector3& d, const Transform& t) { return d * t.mRot; });
}
static int luaAgentRotateToLocal(lua_State* L) {
    return WorldConversion(L, [](const Vector3& d, const Transform& t) { return d * t.mRot.Conjugate(); });
}

static int luaAgentGetAnglesTo(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Vector3 point = VectorArgument(L, 2);
    const Vector3 offset = lua_gettop(L) > 2 ? VectorArgument(L, 3) : Vector3(0.0f, 0.0f, 0.0f);
    lua_settop(L, 0);
    float yaw = 0.0f, pitch = 0.0f;
    if (agent) {
        const Transform& world = agent->GetNode()->GetGlobalTransform();
        Transform t = world;
        t.mTrans = world.mTrans + offset;
        const Polar p(point / t);
        yaw = p.yaw * kRadToDeg;
        pitch = p.pitch * kRadToDeg;
    }
    lua_pushnumber(L, yaw);
    lua_pushnumber(L, pitch);
    return 2;
}

static int luaAgentFacePos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Vector3 point = VectorArgument(L, 2);
    lua_settop(L, 0);
    if (agent) agent->GetNode()->LookAt(point);
    return 0;
}

static int luaAgentTurnTowards(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const float speed = (float)lua_tonumber(L, 2);
    const Vector3 point = VectorArgument(L, 3);
    lua_settop(L, 0);
    if (!agent) return ReturnBoolean(L, false);
    const Vector3 local = point / agent->GetNode()->GetGlobalTransform();
    const float remaining = std::atan2(local.x, local.z);
    const float step = speed * kDegToRad * Metrics::mFrameTime;
    const bool arrived = step > std::fabs(remaining);
    const float angle = arrived ? remaining : (remaining <= 0.0f ? -step : step);
    Quaternion turn;
    turn.SetEuler(0.0f, angle, 0.0f);
    TurnLocal(agent, turn);
    return ReturnBoolean(L, arrived);
}

static int luaAgentDistanceToAgent(lua_State* L) {
    const Ptr<Agent> a = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> b = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    lua_pushnumber(L, a && b ? a->GetWorldPosition().Distance(b->GetWorldPosition()) : 0.0f);
    return 1;
}

// ---- Boxes

template <class Test>
static int BoxTest(lua_State* L, Test test) {
    const Ptr<Agent> a = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> b = ScriptManager::GetAgentObject(L, 2);
    const BoundingBox* boxA = SelectionBox(a);
    const BoundingBox* boxB = SelectionBox(b);
    if (!boxA || !boxB) return ReturnBoolean(L, false);
    return ReturnBoolean(L, test(*boxA, a->GetWorldTransform(), *boxB, b->GetWorldTransform()));
}

static int luaAgentCollide(lua_State* L) { return BoxTest(L, IsOverlapping); }
static int luaAgentContaining(lua_State* L) { return BoxTest(L, IsContaining); }

static int luaAgentGetCorner(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const int index = ScriptManager::LuaToInt(L, 2);
    Vector3 corner(0.0f, 0.0f, 0.0f);
    // Only the three low bits choose a corner.
    if (const BoundingBox* box = SelectionBox(agent)) box->GetCorner(index & 7, &corner);
    return ReturnVector(L, corner);
}

static int luaAgentGetSelectionCenter(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool world = lua_gettop(L) == 2 && lua_toboolean(L, 2);
    const BoundingBox* box = SelectionBox(agent);
    if (!box) return ReturnNil(L);
    const Vector3 centre = box->Center();
    return ReturnVector(L, world ? centre * agent->GetWorldTransform() : centre);
}

// ---- Screen and cursor

static int luaAgentAtCursorPos(lua_State* L) {
    PushAgent(L, GameWindow::GetAgentAtCursorPos(true));
    return lua_gettop(L);
}

static int luaAgentAtScreenPos(lua_State* L) {
    Vector2 rel(0.0f, 0.0f);
    ScriptManager::PopVector2(L, 1, rel);
    lua_settop(L, 0);
    CPoint pixel;
    if (RenderDevice::sbForceAspectRatio) {
        const CRect vp = RenderDevice::GetCurrentLogicalViewport();
        pixel = CPoint(ScriptManager::NumberToInt(vp.left + (vp.right - vp.left) * rel.x),
                       ScriptManager::NumberToInt(vp.top + (vp.bottom - vp.top) * rel.y));
    } else {
        pixel = GameWindow::ScreenRelativeToAbsolute(rel);
    }
    PushAgent(L, GameWindow::GetAgentAtScreenPos(pixel, true));
    return 1;
}

static int luaAgentIsUnderCursor(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    return ReturnBoolean(L, agent && GameWindow::IsAgentUnderCursor(agent));
}

static int luaAgentIsOnScreen(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const Ptr<Camera> camera = agent ? agent->GetViewCamera() : Ptr<Camera>();
    const BoundingBox* box = SelectionBox(agent);
    lua_pushboolean(L, camera && box && camera->Visible(*box, agent->GetWorldTransform(), Vector3::Identity));
    return 1;
}

static int luaAgentGetScreenPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    const Ptr<Camera> camera = agent->GetViewCamera();
    return ReturnVector(L, camera ? camera->WorldPosToViewportPos(agent->GetWorldPosition())
                                  : Vector3(0.0f, 0.0f, 0.0f));
}

static int luaAgentGetSelectionScreenPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!agent) return ReturnNil(L);
    const Ptr<Camera> camera = agent->GetViewCamera();
    if (!camera) return ReturnVector(L, Vector3(0.0f, 0.0f, 0.0f));
    const BoundingBox* box = SelectionBox(agent);
    const Vector3 world = box ? box->Center() * agent->GetWorldTransform() : agent->GetWorldPosition();
    return ReturnVector(L, camera->WorldPosToViewportPos(world));
}

static int luaAgentGetPixelScale(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const Ptr<Camera> camera = agent ? agent->GetViewCamera() : Ptr<Camera>();
    lua_pushnumber(L, camera ? camera->GetPixelScale(agent->GetWorldPosition()) : 1.0f);
    return 1;
}

// The world point under a pixel at a depth, through the agent's view camera.
static bool LuaHelperFunc_GetWorldPosFromScreenPos(Agent* agent, int x, int y, float depth, Vector3& out) {
    const Ptr<Camera> camera = agent ? agent->GetViewCamera() : Ptr<Camera>();
    if (!camera || !GameWindow::smpGameWin) return false;
    if (RenderDevice::sbForceAspectRatio) {
        out = camera->ScreenPosToViewportPos(x, y, depth, true);
        return true;
    }
    CRect rect;
    GameWindow::smpGameWin->GetDeviceRect(&rect);
    x = std::clamp(x, 0, std::max(0, rect.Width()));
    y = std::clamp(y, 0, std::max(0, rect.Height()));
    out = camera->ScreenPosToViewportPos(x, y, depth, false);
    return true;
}

static bool WorldPosFromScreenArguments(lua_State* L, Ptr<Agent>& agent, Vector3& out) {
    agent = ScriptManager::GetAgentObject(L, 1);
    Vector2 rel(0.0f, 0.0f);
    ScriptManager::PopVector2(L, 2, rel);
    const Ptr<Camera> camera = agent ? agent->GetViewCamera() : Ptr<Camera>();
    const float depth = lua_gettop(L) >= 3 ? (float)lua_tonumber(L, 3)
                                           : (camera ? std::max(0.0f, camera->mNearClip) : 0.0f);
    lua_settop(L, 0);
    const CPoint pixel = GameWindow::ScreenRelativeToAbsolute(rel);
    return LuaHelperFunc_GetWorldPosFromScreenPos(agent, pixel.x, pixel.y, depth, out);
}

static int luaAgentGetWorldPosFromScreenPos(lua_State* L) {
    Ptr<Agent> agent;
    Vector3 out;
    if (!WorldPosFromScreenArguments(L, agent, out)) return ReturnNil(L);
    return ReturnVector(L, out);
}

static int luaAgentSetWorldPosFromScreenPos(lua_State* L) {
    Ptr<Agent> agent;
    Vector3 out;
    if (WorldPosFromScreenArguments(L, agent, out)) agent->GetNode()->SetWorldPosition(out);
    return 0;
}

static bool WorldPosFromCursor(lua_State* L, Ptr<Agent>& agent, Vector3& out) {
    agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (!agent) return false;
    const CPoint cursor = GameWindow::GetCursorPos();
    return LuaHelperFunc_GetWorldPosFromScreenPos(agent, cursor.x, cursor.y, agent->GetWorldPosition().z, out);
}

static int luaAgentGetWorldPosFromCursorPos(lua_State* L) {
    Ptr<Agent> agent;
    Vector3 out;
    if (!WorldPosFromCursor(L, agent, out)) return ReturnNil(L);
    return ReturnVector(L, out);
}

static int luaAgentSetWorldPosFromCursorPos(lua_State* L) {
    Ptr<Agent> agent;
    Vector3 out;
    if (WorldPosFromCursor(L, agent, out)) agent->GetNode()->SetWorldPosition(out);
    return 0;
}

// ---- Property sets and values

static Handle<PropertySet> SetArgument(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<PropertySet>(L, index, ScriptManager::kTypeExtension);
}

static int PushSetOrNil(lua_State* L, const Handle<PropertySet>& set) {
    if (!set || !ScriptManager::PushHandle(L, set)) lua_pushnil(L);
    return 1;
}

static int luaAgentGetProperties(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    return PushSetOrNil(L, agent ? agent->GetProps() : Handle<PropertySet>());
}

static int luaAgentGetSceneProperties(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    return PushSetOrNil(L, agent ? agent->GetSceneProperties() : Handle<PropertySet>());
}

static int luaAgentGetClassProperties(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (!agent) {
        lua_pushnil(L);
        return 1;
    }
    const std::set<Handle<PropertySet>> classes = agent->GetClassProperties();
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) ScriptManager::PushHandle(L, *it);
    return lua_gettop(L);
}

static int luaAgentGetProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol key(TextArgument(L, 2));
    lua_settop(L, 0);
    if (agent && agent->GetPropertySet()) ScriptManager::PushPropertyValue(L, agent->GetProps(), key);
    else lua_pushnil(L);
    return lua_gettop(L);
}

static int luaAgentHasProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol key(TextArgument(L, 2));
    const PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    return ReturnBoolean(L, props && props->ExistKey(key, true));
}

static int luaAgentSetProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol key(TextArgument(L, 2));
    if (agent) ScriptManager::SetPropertyValue(L, agent->GetProps(), key, 3);
    return Done(L);
}

static int luaAgentSetSceneProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol key(TextArgument(L, 2));
    if (agent) ScriptManager::SetPropertyValue(L, agent->GetSceneProperties(), key, 3);
    return Done(L);
}

static int luaAgentIsParentProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<PropertySet> set = SetArgument(L, 2);
    const PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    const bool parent = props && set && set.GetObject() && (set.GetObject() == props || props->IsMyParent(set, true));
    return ReturnBoolean(L, parent);
}

// Copies the keys (parents searched) that the source has a value for.
static void CopyKeyValues(PropertySet* dest, const PropertySet* source, const std::set<Symbol>& keys) {
    for (const Symbol& key : keys) {
        void* value = source->GetBlindKeyValue(key, true);
        if (!value) continue;
        dest->SetKeyValue(key, value, source->GetKeyMetaClassDescription(key));
    }
}

// The common start of the import and remove functions: the keys to work on,
// or false when there is nothing to do.
static bool KeyArguments(lua_State* L, Ptr<Agent>& agent, Handle<PropertySet>& source, std::set<Symbol>& keys) {
    agent = ScriptManager::GetAgentObject(L, 1);
    source = SetArgument(L, 2);
    const Handle<PropertySet> from = lua_gettop(L) == 3 ? SetArgument(L, 3) : source;
    lua_settop(L, 0);
    if (!agent || !agent->GetPropertySet() || !source || !source.GetObject() || !from || !from.GetObject())
        return false;
    if (from.GetObject() != source.GetObject() && !source->IsMyParent(from, true))
        ConsoleMessage(0, "ScriptError") << "From property set is not a parent of source property set.\n";
    from->GetKeys(keys, true);
    if (agent->GetPropertySet() == source.GetObject()) {
        ConsoleMessage(0, "ScriptError") << "Source and destination properties are the same!\n";
        return false;
    }
    return true;
}

static int luaAgentImportPropertyKeyValues(lua_State* L) {
    Ptr<Agent> agent;
    Handle<PropertySet> source;
    std::set<Symbol> keys;
    if (KeyArguments(L, agent, source, keys)) CopyKeyValues(agent->GetPropertySet(), source.GetObject(), keys);
    return 0;
}

static int luaAgentRemovePropertyKeyValues(lua_State* L) {
    Ptr<Agent> agent;
    Handle<PropertySet> source;
    std::set<Symbol> keys;
    if (!KeyArguments(L, agent, source, keys)) return 0;
    for (const Symbol& key : keys)
        if (source->GetBlindKeyValue(key, true)) agent->GetPropertySet()->RemoveKey(key);
    return 0;
}

static int luaAgentImportAgentPropertyKeyValues(lua_State* L) {
    const Ptr<Agent> dest = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> source = ScriptManager::GetAgentObject(L, 2);
    Handle<PropertySet> keySet = lua_gettop(L) == 3 ? SetArgument(L, 3) : (source ? source->GetProps() : Handle<PropertySet>());
    lua_settop(L, 0);
    if (!dest || !source || !dest->GetPropertySet() || !source->GetPropertySet() || !keySet || !keySet.GetObject())
        return 0;
    std::set<Symbol> keys;
    keySet->GetKeys(keys, true);
    CopyKeyValues(dest->GetPropertySet(), source->GetPropertySet(), keys);
    return 0;
}

// ---- Camera and rendering

static int luaAgentGetCamera(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Camera> camera = agent ? agent->GetViewCamera() : Ptr<Camera>();
    return ReturnAgent(L, camera ? camera->GetAgent() : nullptr);
}

static int luaAgentHasAlphaBlendedTexture(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const RenderObject_Mesh* object = MeshObject(agent);
    bool alpha = object && (object->mbForceAsAlpha || object->mpAlphaStream);
    if (D3DMesh* mesh = object && !alpha ? object->GetMesh() : nullptr) {
        for (int i = 0; i < mesh->mTriangleSets.GetSize() && !alpha; ++i)
            alpha = mesh->mTriangleSets[i].GetAlphaMode() == 1;
    }
    lua_pushboolean(L, alpha);
    return 1;
}

static int luaAgentResetSkeletonHomogenousInfo(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Handle<Skeleton> skeleton = ScriptManager::GetResourceHandle<Skeleton>(L, 2, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (!agent || !skeleton || !skeleton.GetObject()) return 0;
    if (SkeletonInstance* inst = SkeletonInstance::Get(agent)) inst->ResetHomogenousInfo(skeleton);
    // Setting the mesh again rebuilds the object's triangle-set and texture instances.
    if (RenderObject_Mesh* object = MeshObject(agent)) {
        Handle<D3DMesh> own = object->mhD3DMesh;
        Handle<D3DMesh> none;
        object->SetMesh(none);
        object->SetMesh(own);
    }
    return 0;
}

static int luaAgentSetLightingForAllTextures(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Symbol group(TextArgument(L, 2));
    lua_settop(L, 0);
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    static const Symbol kGroups("Render Lighting Groups");
    const Map<Symbol, Symbol>* found =
        props ? props->GetKeyValuePtr<Map<Symbol, Symbol>>(kGroups, PropertySet::eSearchParents) : nullptr;
    if (!found) return 0;
    Map<Symbol, Symbol> groups = *found;
    for (auto& entry : groups) entry.second = group;
    props->SetKeyValue(kGroups, groups);
    return 0;
}

// The mover of the agent's root node, made and bound when missing.
static int luaAgentEnableMover(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool enable = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (!agent) {
        ConsoleMessage(0, "ScriptError") << "Unable to find agent\n";
        return 0;
    }
    if (Mover* mover = Mover::GetMover(agent.get(), true)) mover->mbEnabled = enable;
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaAgent, lua##name, #name)
QV_REG(AgentFind);
QV_REG(AgentExists);
QV_REG(AgentIsValid);
QV_REG(AgentGetName);
QV_REG(AgentSetName);
QV_REG(AgentGetScene);
QV_REG(AgentIsReferenced);
QV_REG(AgentCreate);
QV_REG(AgentDuplicate);
QV_REG(AgentDestroy);
QV_REG(AgentPreLoad);
QV_REG(AgentRestore);
QV_REG(AgentInsert);
QV_REG(AgentAddOnDestroyCallback);
QV_REG(AgentHide);
QV_REG(AgentIsHidden);
QV_REG(AgentSetSelectable);
QV_REG(AgentEnableMover);
QV_REG(AgentAttach);
QV_REG(AgentAttachToNode);
QV_REG(AgentDetach);
QV_REG(AgentGetParent);
QV_REG(AgentGetParentNode);
QV_REG(AgentIsAncestor);
QV_REG(AgentHasChild);
QV_REG(AgentGetChild);
QV_REG(AgentGetChildren);
QV_REG(AgentGetAttachments);
QV_REG(AgentHasNode);
QV_REG(AgentGetPos);
QV_REG(AgentSetPos);
QV_REG(AgentGetRot);
QV_REG(AgentSetRot);
QV_REG(AgentSetRotFromQuat);
QV_REG(AgentIncYRot);
QV_REG(AgentIncRot);
QV_REG(AgentGetForwardVec);
QV_REG(AgentGetRightVec);
QV_REG(AgentGetWorldPos);
QV_REG(AgentSetWorldPos);
QV_REG(AgentGetWorldRot);
QV_REG(AgentGetWorldRotQuat);
QV_REG(AgentSetWorldRot);
QV_REG(AgentSetWorldRotFromQuat);
QV_REG(AgentLocalToWorld);
QV_REG(AgentWorldToLocal);
QV_REG(AgentRotateToWorld);
QV_REG(AgentRotateToLocal);
QV_REG(AgentGetAnglesTo);
QV_REG(AgentFacePos);
QV_REG(AgentTurnTowards);
QV_REG(AgentDistanceToAgent);
QV_REG(AgentCollide);
QV_REG(AgentContaining);
QV_REG(AgentGetCorner);
QV_REG(AgentGetSelectionCenter);
QV_REG(AgentAtCursorPos);
QV_REG(AgentAtScreenPos);
QV_REG(AgentIsUnderCursor);
QV_REG(AgentIsOnScreen);
QV_REG(AgentGetScreenPos);
QV_REG(AgentGetSelectionScreenPos);
QV_REG(AgentGetPixelScale);
QV_REG(AgentGetWorldPosFromScreenPos);
QV_REG(AgentSetWorldPosFromScreenPos);
QV_REG(AgentGetWorldPosFromCursorPos);
QV_REG(AgentSetWorldPosFromCursorPos);
QV_REG(AgentGetProperties);
QV_REG(AgentGetSceneProperties);
QV_REG(AgentGetClassProperties);
QV_REG(AgentGetProperty);
QV_REG(AgentHasProperty);
QV_REG(AgentSetProperty);
QV_REG(AgentSetSceneProperty);
QV_REG(AgentIsParentProperty);
QV_REG(AgentImportPropertyKeyValues);
QV_REG(AgentRemovePropertyKeyValues);
QV_REG(AgentImportAgentPropertyKeyValues);
QV_REG(AgentGetCamera);
QV_REG(AgentHasAlphaBlendedTexture);
QV_REG(AgentSetLightingForAllTextures);
QV_REG(AgentResetSkeletonHomogenousInfo);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| AgentCreate | name (text), property set (resource, extension "prop"), [position], [orientation], [scene], [hidden], [transient] | agent table, or nil | no | Creates an agent from a property set at an optional position and orientation.
//| AgentFind | name (text) | agent table, or nil | no | Looks up a live agent by name.
//| AgentExists | name (text only: a table counts as no name) | boolean | no | Tells whether a live agent has this name.
//| AgentIsValid | agent | true, or nil | no | Tells whether the argument names a live agent.
//| AgentGetName | agent | text | no | The agent's name.
//| AgentSetName | agent, new name (text) | none | no | Renames the agent in its scene, with its property sets and attachments.
//| AgentGetScene | agent | scene handle table, or nil | no | The scene the agent belongs to.
//| AgentIsReferenced | agent | boolean, or nil | no | The agent's referenced flag.
//| AgentDuplicate | new name (text), source agent | agent table, or nil | no | Creates a new agent as a copy of another.
//| AgentDestroy | agent | none | no | Deletes the agent at the next scene update.
//| AgentPreLoad | agent | none | no | Gets the agent's mesh ready to draw ahead of time.
//| AgentRestore | agent, [what] | none | no | Puts the agent back to its initial state in the scene, as the flags select.
//| AgentInsert | agent A, agent B | none | no | Moves one agent's scene entry in front of another's.
//| AgentAddOnDestroyCallback | agent, function | none | no | Calls a script function when the agent is destroyed.
//| AgentHide | agent, hide (boolean), [children (boolean, default false)] | none | no | Hides or shows the agent, optionally with everything attached below it.
//| AgentIsHidden | agent | boolean, or nil | no | Tells whether the agent is hidden.
//| AgentSetSelectable | agent, value | none | no | Sets whether the agent can be selected.
//| AgentEnableMover | agent, enable (boolean) | none | no | Turns the agent's mover on or off.
//| AgentAttach | child agent, parent agent, [keep world transform (boolean, default true)] | none | no | Attaches one agent under another, optionally keeping its world placement.
//| AgentAttachToNode | child agent, parent agent, node name (symbol: text or symbol table), [keep (default true)] | none | no | Attaches an agent under a named joint or node of another agent.
//| AgentDetach | agent, [keep world transform (default true)] | none | no | Detaches the agent from its parent, optionally keeping its world placement.
//| AgentGetParent | agent | agent table, or nil | no | The agent this agent is attached to.
//| AgentGetParentNode | agent | symbol, or nil | no | The name of the node this agent is attached to.
//| AgentIsAncestor | agent, other agent | boolean, or nil | no | Tells whether one agent is attached somewhere above another.
//| AgentHasChild | agent | boolean, or nil | no | Tells whether anything is attached to the agent.
//| AgentGetChild | agent | agent table, or nil | no | The first agent attached to this one.
//| AgentGetChildren | agent | table, or nil | no | Every agent attached directly to this one.
//| AgentGetAttachments | agent | table, or nil | no | Every agent attached below this one.
//| AgentHasNode | agent, node name (text) | boolean | no | Tells whether the agent's skeleton has a joint of this name.
//| AgentGetPos | agent, [node name] | Vector3, or nil | no | The agent's (or a joint's) position relative to its parent.
//| AgentSetPos | agent, position | none | no | Sets the agent's position relative to its parent.
//| AgentGetRot | agent, [node name] | Vector3 (degrees), or nil | no | The agent's (or a joint's) local orientation as angles in degrees.
//| AgentSetRot | agent, angles (Vector3, degrees), [node name] | none | no | Sets the agent's (or a joint's) local orientation from angles.
//| AgentSetRotFromQuat | agent, quaternion, [node name] | none | no | Sets the agent's (or a joint's) local orientation from a quaternion.
//| AgentIncYRot | agent, degrees | none | no | Turns the agent about the up axis by some degrees.
//| AgentIncRot | agent, axis (Vector3), degrees | none | no | Turns the agent about a given axis by some degrees.
//| AgentGetForwardVec | agent, [world (boolean)] | Vector3, or nil | no | The direction the agent faces, local or in the world.
//| AgentGetRightVec | agent, [world] | Vector3, or nil | no | The agent's right-hand direction, local or in the world.
//| AgentGetWorldPos | agent, [node name] | Vector3, or nil | no | The agent's (or a joint's) position in the world.
//| AgentSetWorldPos | agent, position | none | no | Places the agent at a world position.
//| AgentGetWorldRot | agent | Vector3 (degrees), or nil | no | The agent's world orientation as angles in degrees.
//| AgentGetWorldRotQuat | agent | quaternion, or nil | no | The agent's world orientation as a quaternion.
//| AgentSetWorldRot | agent, angles (degrees) | none | no | Sets the agent's world orientation from angles.
//| AgentSetWorldRotFromQuat | agent, quaternion | none | no | Sets the agent's world orientation from a quaternion.
//| AgentLocalToWorld | agent, point | Vector3, or nil | no | Turns a point in the agent's space into a world point.
//| AgentWorldToLocal | agent, point | Vector3, or nil | no | Turns a world point into the agent's space.
//| AgentRotateToWorld | agent, direction | Vector3, or nil | no | Turns a direction in the agent's space into a world direction.
//| AgentRotateToLocal | agent, direction | Vector3, or nil | no | Turns a world direction into the agent's space.
//| AgentGetAnglesTo | agent, point, [offset (Vector3)] | two numbers: yaw, pitch (degrees) | no | The turn and tilt angles from the agent to a point or agent.
//| AgentFacePos | agent, point | none | no | Turns the agent to look at a point.
//| AgentTurnTowards | agent, speed (degrees per second), point | boolean | no | Turns the agent part of the way towards a point or agent.
//| AgentDistanceToAgent | agent, other agent | number | no | The distance between two agents.
//| AgentCollide | agent, other agent | boolean | no | Tells whether two agents' selection boxes overlap.
//| AgentContaining | agent, other agent | boolean | no | Tells whether one agent's selection box holds the other's whole.
//| AgentGetCorner | agent, corner index | Vector3 | no | One corner of the agent's selection box.
//| AgentGetSelectionCenter | agent, [world] | Vector3, or nil | no | The centre of the agent's selection box, local or in the world.
//| AgentAtCursorPos | none (passes through) | agent table, or nil | no | The selectable agent under the cursor.
//| AgentAtScreenPos | position (Vector2, window-relative) | agent table, or nil | no | The selectable agent at a screen position.
//| AgentIsUnderCursor | agent | boolean | no | Tells whether the agent is under the cursor.
//| AgentIsOnScreen | agent | boolean | no | Tells whether the agent's selection box is in the camera's view.
//| AgentGetScreenPos | agent | Vector3, or nil | no | Where the agent shows on screen.
//| AgentGetSelectionScreenPos | agent | Vector3, or nil | no | Where the centre of the agent's selection box shows on screen.
//| AgentGetPixelScale | agent | number | no | How many world units a pixel covers at the agent.
//| AgentGetWorldPosFromScreenPos | agent, position (Vector2, window-relative), [depth] | Vector3, or nil | no | The world point under a screen position at the agent's depth.
//| AgentSetWorldPosFromScreenPos | agent, position, [depth] | none | no | Moves the agent to the world point under a screen position.
//| AgentGetWorldPosFromCursorPos | agent | Vector3, or nil | no | The world point under the cursor at the agent's depth.
//| AgentSetWorldPosFromCursorPos | agent | none | no | Moves the agent to the world point under the cursor.
//| AgentGetProperties | agent | property-set handle table, or nil | no | The agent's runtime property set.
//| AgentGetSceneProperties | agent | handle table, or nil | no | The agent's property set in its scene.
//| AgentGetClassProperties | agent | one handle table per class property set, or nil | no | The agent's class property sets.
//| AgentGetProperty | agent, key (text) | the value, or nil | no | The value of a key of the agent's runtime properties.
//| AgentHasProperty | agent, key (text) | boolean | no | Tells whether the agent's properties have a key.
//| AgentSetProperty | agent, key (text), value | none | no | Sets a key of the agent's runtime properties.
//| AgentSetSceneProperty | agent, key (text), value | none | no | Sets a key of the agent's scene properties.
//| AgentIsParentProperty | agent, property set | boolean | no | Tells whether a property set is among the agent's sets or their parents.
//| AgentImportPropertyKeyValues | agent, source set, [from set] | none | no | Copies the keys of a property set into the agent's properties.
//| AgentRemovePropertyKeyValues | agent, source set, [from set] | none | no | Removes the keys of a property set from the agent's properties.
//| AgentImportAgentPropertyKeyValues | destination agent, source agent, [key set] | none | no | Copies the keys of another agent's properties into this agent's.
//| AgentGetCamera | agent | agent table, or nil | no | The agent carrying the view camera of this agent's scene.
//| AgentHasAlphaBlendedTexture | agent | boolean | no | Tells whether the agent draws anything blended.
//| AgentSetLightingForAllTextures | agent, light group name (text) | none | no | Puts every texture of the agent's mesh in its lighting groups.
//| AgentResetSkeletonHomogenousInfo | agent, skeleton (resource, extension "skl") | none | no | Recomputes the agent's skeleton rest transforms from a skeleton.
