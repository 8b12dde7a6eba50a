// Trigger: the keys, the per-frame overlap walk, the enter and exit calls and
// the clear rules. The Lua functions run at once and may change the world, so
// every walk re-checks that what it holds still lives.
#include "Scene/Trigger.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Foundation/Geometry.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"
#include "Script/ScriptManager.h"

LinkedListBase<Trigger, 0> Trigger::msTriggerList;

Trigger::Trigger() { msTriggerList.push_back(this); }

Trigger::~Trigger() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    msTriggerList.remove(this);
    mAgentsInside.clear();
    mpAgent = nullptr;
}

void Trigger::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    Trigger* t = new Trigger();
    t->SetAgent(agent);
    agent->GetNode()->AddObjData(t, Symbol::EmptySymbol);
}

void Trigger::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback(Symbol("Trigger Entered Callback"), this, &Trigger::SetEnteredCallback);
    props->AddCallback(Symbol("Trigger Exited Callback"), this, &Trigger::SetExitedCallback);
    props->AddCallback(Symbol("Trigger Target Name"), this, &Trigger::SetTargetName);
    props->AddCallback(Symbol("Trigger Enabled"), this, &Trigger::SetEnabled);
    props->CallAllCallbacks(this);
}

// ---- Liveness: module objects die with their agents, which can be watched.

namespace {
struct Held {
    WeakPtr<Agent> mAgent;
    void*          mpObject;
};

Trigger* LiveTrigger(const Held& h) {
    Node* node = h.mAgent ? h.mAgent->GetNode() : nullptr;
    Trigger* t = node ? node->GetObjData<Trigger>(Symbol::EmptySymbol, false) : nullptr;
    return t == h.mpObject ? t : nullptr;
}

Selectable* LiveSelectable(const Held& h) {
    Selectable* s = h.mAgent ? Selectable::GetSelectable(h.mAgent.get()) : nullptr;
    return s == h.mpObject ? s : nullptr;
}
}   // namespace

void Trigger::UpdateTriggers() {
    std::vector<Held> triggers;
    triggers.reserve(msTriggerList.size());
    for (Trigger* t : msTriggerList) triggers.push_back({WeakPtr<Agent>(t->mpAgent.get()), t});
    for (const Held& h : triggers)
        if (Trigger* t = LiveTrigger(h)) t->Update();
}

void Trigger::Update() {
    Selectable* own = mbEnabled ? Selectable::GetSelectable(mpAgent) : nullptr;
    if (!own) return;
    Scene* scene = mpAgent->GetScene();
    const Held self{WeakPtr<Agent>(mpAgent.get()), this};
    if (!mTargetName.empty()) {
        Scene::AgentInfo* info = scene ? scene->FindAgentInfo(Symbol(mTargetName)) : nullptr;
        Selectable* target = info && info->mpAgent ? Selectable::GetSelectable(info->mpAgent) : nullptr;
        if (target && target != own) ProcessAgent(own, target);   // never its own agent
        return;
    }
    std::vector<Held> others;
    for (Selectable* s : Selectable::msSelectableList)
        if (s != own && s->GetAgent() && s->GetAgent()->GetScene() == scene)
            others.push_back({WeakPtr<Agent>(s->GetAgent()), s});
    for (const Held& h : others) {
        Selectable* other = LiveSelectable(h);
        if (!other) continue;
        ProcessAgent(own, other);
        // A callback may have freed this trigger's agent or taken its box away.
        if (!LiveTrigger(self) || Selectable::GetSelectable(mpAgent) != own) return;
    }
}

void Trigger::ProcessAgent(Ptr<Selectable> own, Ptr<Selectable> other) {
    Agent* a = own ? own->GetAgent() : nullptr;
    Agent* b = other ? other->GetAgent() : nullptr;
    if (!a || !b) return;
    const auto at = std::find(mAgentsInside.begin(), mAgentsInside.end(), other);
    const bool inside = at != mAgentsInside.end();
    if (!b->IsHidden() && IsOverlapping(own->mBoundingBox, a->GetWorldTransform(), other->mBoundingBox,
                                        b->GetWorldTransform())) {
        if (inside) return;
        mAgentsInside.push_back(other);
        OnEnterExit(other, true);
    } else if (inside) {
        mAgentsInside.erase(at);
        OnEnterExit(other, false);
    }
}

// The names come from keys and agent names; they are only ever looked up as
// global functions, never run as script text.
void Trigger::OnEnterExit(Ptr<Selectable> other, bool entered) {
    Agent* agent = other ? other->GetAgent() : nullptr;
    if (!agent || !mpAgent) return;
    const String& f = entered ? mEnteredCallback : mExitedCallback;
    if (f.empty()) {
        const String name = agent->GetName() + (entered ? "Entered" : "Exited") + mpAgent->GetName();
        if (ScriptManager::ExistFunction(name)) ScriptManager::CallFunction(name);
        return;
    }
    if (!ScriptManager::ExistFunction(f)) return;
    MetaClassDescription* type = MetaClassDescription_Typed<Agent>::GetMetaClassDescription();
    Ptr<ScriptObject> self = ScriptManager::RetrieveScriptObject(mpAgent.get(), type);
    // Copied: the call may change the key that holds the name.
    const String function = f;
    if (!mTargetName.empty()) ScriptManager::CallFunction(function, self, nullptr);
    else ScriptManager::CallFunction(function, ScriptManager::RetrieveScriptObject(agent, type), self);
}

// ---- Clearing

void Trigger::Clear(Ptr<Selectable> other) { mAgentsInside.remove(other); }

void Trigger::ClearAllAgents() {
    for (Trigger* t : msTriggerList) t->mAgentsInside.clear();
}

void Trigger::ClearAgent(Ptr<Agent> agent) {
    Selectable* s = Selectable::GetSelectable(agent);
    if (!s) return;
    for (Trigger* t : msTriggerList)
        if (t->mpAgent != agent) t->Clear(s);
}

void Trigger::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Trigger, mEnteredCallback);
    META_MEMBER(pDesc, Trigger, mExitedCallback);
    META_MEMBER(pDesc, Trigger, mTargetName);
    META_MEMBER(pDesc, Trigger, mbEnabled);
}
