// Selectable: the list order, the box keys, the pick ray and the two picking
// queries, and the selectable module's set-up.
#include "Scene/Selectable.h"

#include "Containers/StdGlobals.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Trigger.h"

LinkedListBase<Selectable, 0> Selectable::msSelectableList;

// ---- Pool

GPool* Selectable::smMyGPool = nullptr;

// The engine-wide pool, unless records are larger on this build than its blocks.
static GPool* MakePool() {
    const StdGlobals::PoolSpec* spec = StdGlobals::FindPoolSpec("Selectable");
    if (spec && spec->mElementSize >= (int)sizeof(Selectable))
        return StdGlobals::GetGlobalPool("Selectable", (int)sizeof(Selectable));
    return new GPool(true, "Selectable", (int)sizeof(Selectable), spec ? spec->mInitialCount : 32,
                     spec ? spec->mGrowCount : 32);
}

void* Selectable::operator new(size_t size) {
    if (!smMyGPool) smMyGPool = MakePool();
    return smMyGPool->Alloc((int)size, "Selectable");
}

void Selectable::operator delete(void* p) {
    if (p) smMyGPool->Free(p);
}

// ---- Life and keys

Selectable::Selectable() { msSelectableList.push_front(this); }

// Triggers compare the boxes inside by address, and the pool reuses addresses.
Selectable::~Selectable() {
    for (Trigger* t : Trigger::msTriggerList) t->Clear(this);
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    msSelectableList.remove(this);
    mpAgent = nullptr;
}

void Selectable::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    Selectable* s = new Selectable();
    s->SetAgent(agent);
    agent->GetNode()->AddObjData(s, Symbol::EmptySymbol);
}

void Selectable::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback(Symbol("Extents Min"), this, &Selectable::SetMinExtents);
    props->AddCallback(Symbol("Extents Max"), this, &Selectable::SetMaxExtents);
    props->AddCallback(Symbol("Game Selectable"), this, &Selectable::SetGameSelectable);
    props->CallAllCallbacks(this);
}

void Selectable::SetGameSelectable(bool on) {
    if (on == mbGameSelectable) return;
    mbGameSelectable = on;
    msSelectableList.remove(this);
    if (on) msSelectableList.push_front(this);
    else msSelectableList.push_back(this);
}

Selectable* Selectable::GetSelectable(const Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<Selectable>(Symbol::EmptySymbol, false) : nullptr;
}

// ---- Picking

static constexpr float kPickLength = 10000.0f;

bool Selectable::GetPickRay(int x, int y, Vector3& origin, Vector3& end) const {
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    Agent* eye = camera ? camera->GetAgent() : nullptr;
    if (!eye || !mpAgent->GetNode()) return false;
    const Vector2 vp = camera->DeviceToViewport(Vector2((float)x, (float)y));
    const Vector3 dir = camera->ViewportPosToDirVector((int)vp.x, (int)vp.y);
    const Transform& world = mpAgent->GetNode()->GetGlobalTransform();
    origin = eye->GetWorldPosition() / world;
    end = origin + dir * world.mRot.Conjugate() * kPickLength;
    return true;
}

Ptr<Selectable> Selectable::FindSelectableObject(int x, int y, bool gameOnly) {
    Selectable* result = nullptr;
    int bestPriority = -10000;
    float bestFraction = 10000000.0f;
    for (Selectable* s = msSelectableList.head(); s; s = msSelectableList.next(s)) {
        if (gameOnly && !s->mbGameSelectable) break;
        Agent* agent = s->mpAgent;
        Scene* scene = agent ? agent->GetScene() : nullptr;
        if (!scene || agent->IsHidden() || scene->IsHidden() || !scene->IsInputEnabled()) continue;
        Ptr<Camera> camera = scene->GetViewCamera();
        if (!camera || camera->GetAgent() == agent || scene->GetPriority() < bestPriority) continue;
        Vector3 origin, end;
        if (!s->GetPickRay(x, y, origin, end) || s->mBoundingBox.PointInBox(origin)) continue;
        float fraction = 0.0f;
        if (!s->mBoundingBox.CollideWithLine(origin, end, &fraction)) continue;
        if (scene->GetPriority() > bestPriority || fraction < bestFraction) {
            result = s;
            bestFraction = fraction;
            bestPriority = scene->GetPriority();
        }
    }
    return result;
}

bool Selectable::IsBeneathDevicePos(int x, int y) {
    Vector3 origin, end;
    if (!GetPickRay(x, y, origin, end) || mBoundingBox.PointInBox(origin)) return false;
    return mBoundingBox.CollideWithLine(origin, end);
}

void Selectable::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Selectable, mbGameSelectable);
    META_MEMBER(pDesc, Selectable, mSelectionOrder);
    META_MEMBER(pDesc, Selectable, mBoundingBox);
}
