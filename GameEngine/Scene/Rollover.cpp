// Rollover: the cursor-settings key and the rollover module's set-up.
#include "Scene/Rollover.h"

#include "ObjectModel/PropertySet.h"

void Rollover::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    Rollover* r = new Rollover();
    r->SetAgent(agent);
    agent->GetNode()->AddObjData(r, Symbol::EmptySymbol);
}

Rollover::~Rollover() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mhCursorProps.Clear();
    mpAgent = nullptr;
}

void Rollover::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback(Symbol("Rollover Cursor Props"), this, &Rollover::SetRolloverCursorProps);
    props->CallAllCallbacks(this);
    // Loaded now, so the first roll-on does not wait for it.
    mhCursorProps.GetObject();
}

void Rollover::SetRolloverCursorProps(Handle<PropertySet> props) { mhCursorProps = props; }
