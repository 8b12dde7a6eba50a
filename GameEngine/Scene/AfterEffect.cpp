// AfterEffect: the list of all objects, the "Selectable" key and the module's set-up.
#include "Scene/AfterEffect.h"

#include "ObjectModel/PropertySet.h"

LinkedListBase<AfterEffect, 0> AfterEffect::msSelectableList;

static const String kSelectableKey("Selectable");

AfterEffect::AfterEffect() { msSelectableList.push_back(this); }

AfterEffect::AfterEffect(const AfterEffect& other)
    : ListNode<AfterEffect, 0>(), mpAgent(other.mpAgent), mSelectable(other.mSelectable) {}

// An object made without an agent (by a lookup that creates) has no keys to remove.
AfterEffect::~AfterEffect() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    msSelectableList.remove(this);
    mpAgent = nullptr;
}

AfterEffect* AfterEffect::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return nullptr;
    AfterEffect* effect = new AfterEffect();
    effect->SetAgent(agent);
    agent->GetNode()->AddObjData(effect, Symbol::EmptySymbol);
    return effect;
}

void AfterEffect::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback(Symbol(kSelectableKey), this, &AfterEffect::SetSelectable);
    props->CallAllCallbacks(this);
}

void AfterEffect::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AfterEffect, mSelectable);
}
