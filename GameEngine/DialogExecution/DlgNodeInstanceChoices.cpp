// Offering and taking choices.
#include "DialogExecution/DlgNodeInstanceChoices.h"

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgLineText.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgNodeExchange.h"

void PtrModifyRefCount(DlgChoiceInstance* obj, int delta) { obj->ModifyRefCount(delta); }

const Symbol DlgNodeInstanceChoices::msKeyActiveChoicesInstProps("dlg active instance choices");
const Symbol DlgNodeInstanceChoices::msKeyPendingChoicesInstProps("dlg pending instance choices");

DlgChoiceInstance::DlgChoiceInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node, const DlgObjID& id,
                                     const DlgConditionSet& conditions)
    : DlgConditionSetInstance(&conditions), DlgChildInstance(context, dlg, node, id) {}

void DlgChoiceInstance::SetPresentation(PropertySet* props) {
    mPresentation.Clear();
    if (props) mPresentation.ImportKeysValuesAndParents(*props, true, true, Handle<PropertySet>());
}

DlgNodeChoices* DlgChoiceInstance::GetChoicesNode() const {
    Dlg* d = mpOwner ? mpOwner->GetDlg() : nullptr;
    return d ? dynamic_cast<DlgNodeChoices*>(d->FindNode(mChoicesNodeID)) : nullptr;
}

DlgChoice* DlgChoiceInstance::GetChoice() const {
    DlgNodeChoices* node = GetChoicesNode();
    return node ? node->mChoices.FindChild<DlgChoice>(mChoiceID) : nullptr;
}

int DlgChoiceInstance::GetInputID() const {
    int id = UID::Generator::UninitUID();
    HasConditionInstanceInput(id);
    return id;
}

String DlgChoiceInstance::GetFirstLineText() const {
    DlgChoice* choice = GetChoice();
    DlgNodeChoices* node = GetChoicesNode();
    if (!choice || !node || !mpOwner || !mpOwner->GetDlg()) return String();
    Ptr<DlgContext> context = new DlgContext(mpOwner->GetDlgHandle(), DlgContext::eModeRun);
    static DlgExecutor sFallback;
    DlgExecutor& executor = DlgManager::GetManager() ? static_cast<DlgExecutor&>(*DlgManager::GetManager()) : sFallback;
    NodeAndDlgTyped<DlgNodeExchange> found =
        executor.EvaluateDlgTyped<DlgNodeExchange>(context, Handle<Dlg>(), node->GetID(), choice->GetID(), false);
    if (!found.mpNode) return String();
    DCArray<int> ids;
    if (found.mpNode->GetEntryIDs(DlgNodeExchange::eLine, ids) == 0) return String();
    DlgLine* line = found.mpNode->GetLine(ids[0]);
    return line ? DlgLineText(line->mLangResProxy) : String();
}

static std::map<Symbol, DlgInstanceSet::ChoiceArray>* SetOf(DlgContext* context, DlgNodeInstanceChoices::SetKey key) {
    DlgInstanceSet* s = context ? context->GetInstanceSet() : nullptr;
    if (!s) return nullptr;
    return key == DlgNodeInstanceChoices::eActive ? &s->mActiveChoices : &s->mPendingChoices;
}

std::map<Symbol, DlgNodeInstanceChoices::ChoiceArray>* DlgNodeInstanceChoices::GetInstChoicesProps(DlgContext* context,
                                                                                                   SetKey key) {
    return SetOf(context, key);
}

void DlgNodeInstanceChoices::ClearInstChoicesProps(DlgContext* context, SetKey key) {
    if (auto* set = SetOf(context, key)) {
        std::map<Symbol, ChoiceArray> dropped;
        dropped.swap(*set);   // the choices die after the set is consistent again
    }
}

void DlgNodeInstanceChoices::RemoveInstChoicesProps(DlgContext* context, SetKey key) { ClearInstChoicesProps(context, key); }

void DlgNodeInstanceChoices::RemoveNodeChoices(std::map<Symbol, ChoiceArray>* set, const Symbol& node) {
    if (!set) return;
    auto it = set->find(node);
    if (it == set->end()) return;
    ChoiceArray dropped;
    dropped.swap(it->second);
    set->erase(it);
}

void DlgNodeInstanceChoices::GetActiveChoices(DlgContext* context, ChoiceArray& out) {
    out.clear();
    if (auto* set = SetOf(context, eActive))
        for (const auto& [key, array] : *set) out.insert(out.end(), array.begin(), array.end());
}

void DlgNodeInstanceChoices::ClearAllInstChoices(DlgContext* context) {
    ClearInstChoicesProps(context, eActive);
    ClearInstChoicesProps(context, ePending);
    if (context) DlgCallbacks::cbChoicesChanged(context->GetID());
}

void DlgNodeInstanceChoices::OnInstanceEnding(DlgContext* context) {
    RemoveInstChoicesProps(context, eActive);
    RemoveInstChoicesProps(context, ePending);
}

int DlgNodeInstanceChoices::Update() {
    if (IsNodeVisible()) VisitSelfOnce();
    ProcessStopRequest();
    if (mState == eReleased) return mState;
    if (mMode == eModeEvaluate) {
        mState = eDone;
        return mState;
    }
    if (mMode == eModeTextRender) {
        if (mState == eNew) CountExecution();
        mState = eDone;
        return mState;
    }
    if (mState != eNew) return mState;
    CountExecution();
    if (DlgNode* node = GetDlgNode()) {
        RemoveNodeChoices(SetOf(this, eActive), node->GetID().mID);
        RemoveNodeChoices(SetOf(this, ePending), node->GetID().mID);
        std::vector<DlgObjID> visible;
        GetVisibleChoices(visible);
        ActivateChoices(visible);
    }
    mState = eDone;
    return mState;
}

Ptr<DlgChildInstance> DlgNodeInstanceChoices::CreateChildInstance(const DlgObjID& id) {
    auto* node = GetDlgNodeAs<DlgNodeChoices>();
    if (!node) return nullptr;
    for (DlgChildSet* set : {(DlgChildSet*)&node->mChoices, (DlgChildSet*)&node->mPreChoice,
                             (DlgChildSet*)&node->mPostChoice})
        if (DlgChild* child = set->FindChild(id)) return DlgCreateChildInstance(child, this, Handle<Dlg>(), node, id);
    return nullptr;
}

void DlgNodeInstanceChoices::GetVisibleChoices(std::vector<DlgObjID>& out) {
    out.clear();
    auto* node = GetDlgNodeAs<DlgNodeChoices>();
    if (!node) return;
    for (DlgChild* child : node->mChoices.GetChildren()) {
        Ptr<DlgChildInstance> ci = CreateChildInstance(child->GetID());
        if (ci && ci->IsVisible(*child, ci.get())) out.push_back(child->GetID());
    }
}

static DlgNodeCriteria Criteria(unsigned classFlags, int classID) {
    DlgNodeCriteria c;
    c.mTestType.mVal = DlgNodeCriteria::eRequired;
    c.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    c.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
    c.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    c.mClassFlags.mFlags = classFlags;
    if (classID) c.AddClassID(classID);
    return c;
}

void DlgNodeInstanceChoices::ActivateChoices(const std::vector<DlgObjID>& ids) {
    auto* node = GetDlgNodeAs<DlgNodeChoices>();
    if (!node) return;
    static const DlgNodeCriteria kPlayable = Criteria(DlgConstants::eClassAction, 0);
    static const DlgNodeCriteria kJumps = Criteria(0, DlgConstants::eDlgNodeJump);
    int withInput = 0;
    for (const DlgObjID& id : ids) {
        DlgChoice* choice = node->mChoices.FindChild<DlgChoice>(id);
        if (!choice) continue;
        Ptr<DlgContext> probe = new DlgContext(*this, Handle<Dlg>());
        probe->SetMode(eModeEvaluate);
        const NodeAndDlg playable = mExecutor.EvaluateDlg(probe, Handle<Dlg>(), kPlayable, choice->mLink.GetID(), false);
        Ptr<DlgContext> present = new DlgContext(*this, Handle<Dlg>());
        present->SetMode(eModeEvaluate);
        auto* collector = present->AddVisitor<DlgVisitorPropCollector>(DlgVisitorPropCollectorFactory::msFactory);
        Ptr<DlgContextVisitor> hold(collector);
        collector->mPropsType = DlgObjectProps::eUserProps;
        Handle<PropertySet> defaults = DlgNodeChoices::GetProjectPresentationProps();
        if (PropertySet* d = defaults.GetObject())
            collector->mFilter.ImportKeysValuesAndParents(*d, false, true, Handle<PropertySet>());
        mExecutor.EvaluateDlg(present, Handle<Dlg>(), kJumps, node->GetID(), choice->GetID(), false);
        if (!playable.mpNode) continue;
        Ptr<DlgChoiceInstance> ci = new DlgChoiceInstance(this, Handle<Dlg>(), node, id, *choice);
        ci->Init();
        ci->mpOwner = this;
        ci->mChoicesNodeID = node->GetID();
        ci->mChoiceID = id;
        ci->SetPresentation(&collector->mCollected);
        if (auto* set = SetOf(this, eActive)) (*set)[node->GetID().mID].push_back(ci);
        int inputID = 0;
        if (ci->HasConditionInstanceInput(inputID)) ++withInput;
    }
    if (withInput > 0) DlgCallbacks::cbChoicesAvailable(GetID());
}

void DlgNodeInstanceChoices::PeriodicCallPerInstance(DlgContext* context) {
    auto* active = SetOf(context, eActive);
    auto* pending = SetOf(context, ePending);
    if (!active || !pending || active->empty()) return;
    std::vector<Symbol> taken;
    // A snapshot: taking a choice may change the sets. Flat, and on the stack
    // for the usual few choices: copying the map allocated for every dialog
    // with standing choices, every frame.
    struct Standing {
        Symbol key;
        Ptr<DlgChoiceInstance> choice;
    };
    constexpr size_t kOnStack = 8;
    Standing onStack[kOnStack];
    std::vector<Standing> onHeap;
    size_t count = 0;
    for (const auto& [key, array] : *active) count += array.size();
    Standing* walk = onStack;
    if (count > kOnStack) {
        onHeap.resize(count);
        walk = onHeap.data();
    }
    count = 0;
    for (const auto& [key, array] : *active)
        for (const Ptr<DlgChoiceInstance>& ci : array) walk[count++] = {key, ci};
    for (size_t i = 0; i < count; ++i) {
        const Symbol& key = walk[i].key;
        const Ptr<DlgChoiceInstance>& ci = walk[i].choice;
        if (!ci->EvaluateConditions(context)) continue;
        taken.push_back(key);
        DlgChoice* choice = ci->GetChoice();
        if (!choice) continue;
        ci->VisitSelf();
        ci->OnExecute(*choice, context);
        DlgEventQueue* queue = context->GetEventQueue();
        if (!queue) continue;
        DlgEvent* event = queue->PostEvent(DlgEvent::eJump, DlgEvent::msDefJumpPri);
        const Handle<Dlg> dlg = ci->GetDlgHandle();
        DlgObjID target = choice->mLink.GetID();
        std::vector<DlgObjIDAndDlg> pendingTargets;
        DlgNodeChoices* node = ci->GetChoicesNode();
        auto frame = [&](DlgChild* head, bool pre) {
            if (!node || !head || head->mLink.GetID() == DlgObjID::msNULL) return;
            Ptr<DlgNodeInstance> ni = DlgCreateNodeInstance(node, context, dlg);
            Ptr<DlgChildInstance> hi = ni ? ni->CreateChildInstance(head->GetID()) : nullptr;
            if (!hi || !hi->IsVisible(*head, hi.get())) return;
            if (pre) {
                pendingTargets.push_back({target, dlg});
                target = head->mLink.GetID();
            } else {
                pendingTargets.push_back({head->mLink.GetID(), dlg});
            }
            hi->VisitSelf();
            hi->OnExecute(*head, context);
        };
        frame(node ? node->GetPreChoice() : nullptr, true);
        frame(node ? node->GetPostChoice() : nullptr, false);
        event->mJumpToNodeID = target;
        event->mhJumpToDlg = dlg;
        if (!pendingTargets.empty()) {
            event->mbHasPending = true;
            event->mPending = pendingTargets;
        }
    }
    for (const Symbol& key : taken) {
        RemoveNodeChoices(active, key);
        RemoveNodeChoices(pending, key);
    }
}
