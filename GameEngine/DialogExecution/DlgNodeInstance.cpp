// Node and child instances: visibility, die-off state, callbacks and the
// organizer of nested runs.
#include "DialogExecution/DlgNodeInstance.h"

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgExecutionServices.h"
#include "DialogExecution/DlgInstance.h"
#include "Script/ScriptManager.h"

const char* const DlgVisibilityConditionsOwnerInstance::kPropKeyVisDiedOff = "vis died off";

static Symbol KeyOf(const DlgObjID& id, const char* suffix) {
    Symbol key = id.mID;
    key.Concat(suffix);
    return key;
}

void DlgVisibilityConditionsOwnerInstance::Init(DlgStatePropKeyOwner& owner, const DlgObjID& id) {
    owner.AddPropKey(kVisDiedOffKeyIndex, KeyOf(id, kPropKeyVisDiedOff));
}

String DlgVisibilityConditionsOwnerInstance::WrapVisibilityScript(const String& script) {
    String text = script;
    text.RemoveSurroundingWhitespace();
    if (text.empty()) return text;
    if (text.find("return ") == String::npos) text = String("return ") + text + "\n";
    return text;
}

bool DlgVisibilityConditionsOwnerInstance::IsVisible(DlgStatePropKeyOwner& owner, DlgContext* context) {
    DlgVisibilityConditions* cond = mpConditions.get();
    if (!cond) return true;
    if (context && VisibilityStateExists(owner, context)) ReadVisibilityState(owner, context);
    bool result = true;
    // Every step runs even when the result is already false.
    if (cond->HasVisRule(false)) {
        const auto& test = GetDlgExecutionServices().RuleTestConditions;
        if (void* rule = cond->GetVisRule(); rule && test) result = test(rule);
    }
    if (cond->mbDiesOff && mbDiedOff) result = false;
    if (cond->mDownstreamVisCond.mNodeTypeFlags.mFlags != 0 && !TestDownstreamVisible()) result = false;
    // Most objects have no script: skip the copy and trim, asked every frame.
    if (cond->mScriptVisCond.empty()) return result;
    const String script = WrapVisibilityScript(cond->mScriptVisCond);
    if (!script.empty()) {
        for (const String& value : ScriptManager::Execute(script))
            if (value.IsEquivalentTo("false") || value.IsEquivalentTo("nil")) result = false;
    }
    return result;
}

void DlgVisibilityConditionsOwnerInstance::OnExecute(DlgStatePropKeyOwner& owner, DlgContext* context) {
    DlgVisibilityConditions* cond = mpConditions.get();
    if (!cond || !cond->mbDiesOff) return;
    // Only a run kills an object: text rendering passes the execute flags
    // on, and must leave what it renders visible.
    if (context && context->GetMode() != DlgContext::eModeRun) return;
    mbDiedOff = true;
    WriteVisibilityState(owner, context);
}

void DlgVisibilityConditionsOwnerInstance::WriteVisibilityState(DlgStatePropKeyOwner& owner, DlgContext* context) {
    PropertySet* set = context ? context->GetStateSet() : nullptr;
    const Symbol* key = owner.GetPropKey(kVisDiedOffKeyIndex);
    if (set && key) set->SetKeyValue(*key, mbDiedOff);
}

void DlgVisibilityConditionsOwnerInstance::ReadVisibilityState(DlgStatePropKeyOwner& owner, DlgContext* context) {
    PropertySet* set = context ? context->GetStateSet() : nullptr;
    const Symbol* key = owner.GetPropKey(kVisDiedOffKeyIndex);
    if (set && key) set->GetKeyValue(*key, mbDiedOff, PropertySet::eSearchParents);
}

bool DlgVisibilityConditionsOwnerInstance::VisibilityStateExists(DlgStatePropKeyOwner& owner, DlgContext* context) {
    PropertySet* set = context ? context->GetStateSet() : nullptr;
    const Symbol* key = owner.GetPropKey(kVisDiedOffKeyIndex);
    return set && key && set->ExistKey(*key, true);
}

DlgNodeInstance::DlgNodeInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgContext(*context, dlg), DlgVisibilityConditionsOwnerInstance(node ? &node->mVisCond : nullptr),
      mpNode(node) {}

void DlgNodeInstance::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor) visitor->VisitDlgNodeInstanceDefault(this);
}

void DlgNodeInstance::Init() {
    if (DlgNode* node = mpNode.get()) DlgVisibilityConditionsOwnerInstance::Init(*node, node->GetID());
}

Ptr<DlgInstance> DlgNodeInstance::GetOwnedDlgInstance() { return nullptr; }

bool DlgNodeInstance::IsNodeVisible() {
    DlgNode* node = mpNode.get();
    return !node || IsVisible(*node, this);
}

bool DlgNodeInstance::TestDownstreamVisible() {
    DlgNode* node = mpNode.get();
    if (!node) return false;
    const DlgDownstreamVisibilityConditions& down = node->mVisCond.mDownstreamVisCond;
    DlgObjID childID;
    if (GetNextChildID(childID)) {
        if (DlgChild* child = node->FindChild(childID)) {
            int budget = down.mMaxNumNodeEvals;
            if (down.TestConditions(this, budget, node, child)) return true;
        }
    }
    int budget = down.mMaxNumNodeEvals;
    return down.TestConditions(this, budget, node, nullptr);
}

void DlgNodeInstance::PreExecute() {
    DlgNode* node = mpNode.get();
    if (mMode != eModeRun || !node) return;
    DlgCallbacks::CallNodeBeginLuaCallback(node->GetClassID(), mhDlg, node->GetID(), GetID(),
                                           GetIDExecutionCount(node->GetID()));
}

void DlgNodeInstance::PostExecute() {
    DlgNode* node = mpNode.get();
    if (mMode != eModeRun || !node) return;
    DlgCallbacks::CallNodeEndLuaCallback(node->GetClassID(), mhDlg, node->GetID(), GetID(),
                                         GetIDExecutionCount(node->GetID()));
}

void DlgNodeInstance::ProcessStopRequest() {
    if (mbStopRequested && mState != eReleased) {
        StopActivity();
        mState = eReleased;
    }
}

void DlgNodeInstance::CountExecution() {
    if (DlgNode* node = mpNode.get()) IncrementIDExecutionCount(node->GetID());
}

DlgChildInstance::DlgChildInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* parent,
                                   const DlgObjID& child)
    : DlgContext(*context, dlg), DlgVisibilityConditionsOwnerInstance(nullptr), mpParent(parent), mChildID(child) {
    if (DlgChild* c = GetChild()) mpConditions = &c->mVisCond;
}

void DlgChildInstance::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor) visitor->VisitDlgChildInstance(this);
}

void DlgChildInstance::Init() {
    if (DlgChild* c = GetChild()) DlgVisibilityConditionsOwnerInstance::Init(*c, c->GetID());
}

DlgChild* DlgChildInstance::GetChild() const {
    DlgNode* parent = mpParent.get();
    return parent ? parent->FindChild(mChildID) : nullptr;
}

bool DlgChildInstance::IsChildVisible() {
    DlgChild* c = GetChild();
    return c && IsVisible(*c, this);
}

bool DlgChildInstance::TestDownstreamVisible() {
    DlgChild* c = GetChild();
    if (!c) return false;
    int budget = c->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals;
    return c->mVisCond.mDownstreamVisCond.TestConditions(this, budget, mpParent.get(), c);
}

DlgNodeInstanceOrganizer::~DlgNodeInstanceOrganizer() = default;

int DlgNodeInstanceOrganizer::OrganizerUpdate(DlgNodeInstance* instance) {
    bool started = false;
    if (instance->GetState() == DlgNodeInstance::eNew) {
        const DlgContext::Mode mode = instance->GetMode();
        const bool counts = mode == DlgContext::eModeRun || mode == DlgContext::eModeTextRender;
        DlgNode* node = instance->GetDlgNode();
        if (counts && node) instance->IncrementIDExecutionCount(node->GetID());
        DlgObjID childID = DlgObjID::msNULL;
        Handle<Dlg> dlg = instance->GetDlgHandle();
        const DlgObjID target = ResolveToNode(mode, childID, true, counts, &dlg);
        if (target == DlgObjID::msNULL) {
            instance->SetState(DlgNodeInstance::eDone);
        } else {
            const Handle<Dlg> own = instance->GetDlgHandle();
            instance->SetDlgHandle(dlg);
            Ptr<DlgContext> self(instance);
            const int id = mExecutor.RunDlg(self, target, true);
            instance->SetDlgHandle(own);
            started = true;
            Ptr<DlgInstance> run = id == UID::Generator::UninitUID() ? nullptr : mExecutor.FindDlg(id);
            if (!run) instance->SetState(DlgNodeInstance::eDone);
            else instance->SetState(run->GetStatus() == DlgInstance::eYielded ? DlgNodeInstance::eRunning
                                                                              : DlgNodeInstance::eDone);
        }
    }
    if (instance->GetState() == DlgNodeInstance::eRunning) {
        if (mExecutor.GetNumInstances() > 0 && !started) mExecutor.UpdateInstances();
        if (mExecutor.GetNumInstances() == 0) instance->SetState(DlgNodeInstance::eDone);
    }
    return instance->GetState();
}
