// The path-to module's key callbacks.
#include "Movement/PathTo.h"

#include "ObjectModel/PropertySet.h"
#include "Scene/Node.h"

const Symbol PathTo::kEnablePathTo("Enable Path To (script-enforced)");
const Symbol PathTo::kEnablePathing("Enable Pathing");
const Symbol PathTo::kDistanceTraveled("Distance Traveled");
const Symbol PathTo::kMaxPathLength("Max Path Length");
const Symbol PathTo::kWalkRadius("Walk Radius");
const Symbol PathTo::kUseDir("Use Direction");
const String PathTo::kPathToPropName("module_path_to.prop");

PathTo::~PathTo() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mpAgent = nullptr;
}

PathTo* PathTo::Get(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<PathTo>(Symbol::EmptySymbol, false) : nullptr;
}

void PathTo::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || !agent->GetNode() || !props->IsMyParent(moduleProps, true)) return;
    PathTo* p = new PathTo();
    p->SetAgent(agent);
    agent->GetNode()->AddObjData(p, Symbol::EmptySymbol);
}

void PathTo::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback<bool>(kEnablePathing, this, &PathTo::SetEnablePathing);
    props->AddCallback<float>(kDistanceTraveled, this, &PathTo::SetDistanceTraveled);
    props->AddCallback<float>(kMaxPathLength, this, &PathTo::SetMaxPathLength);
    props->AddCallback<float>(kWalkRadius, this, &PathTo::SetRadius);
    props->AddCallback<Vector3>(kUseDir, this, &PathTo::SetUseDir);
    props->CallAllCallbacks(this);
}

void PathTo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, PathTo, mEnablePathing);
    META_MEMBER(pDesc, PathTo, mDistanceTraveled);
    META_MEMBER(pDesc, PathTo, mMaxPathLength);
    META_MEMBER(pDesc, PathTo, mRadius);
    META_MEMBER(pDesc, PathTo, mUseDir);
}
