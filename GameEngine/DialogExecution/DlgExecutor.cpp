// Running, updating, stopping and evaluating dialog instances.
#include "DialogExecution/DlgExecutor.h"

#include <algorithm>

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgInstance.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"

long long DlgExecutor::msNodeInstancesEvaluated = 0;

DlgExecutor::~DlgExecutor() {
    // Only the base's InstanceEnding is reached from here; the manager
    // removes its instances in Shutdown.
    RemoveAll();
}

namespace {

bool AddressBefore(const Ptr<DlgInstance>& a, const DlgInstance* b) { return std::less<const DlgInstance*>()(a.get(), b); }

}  // namespace

void DlgExecutor::Insert(const Ptr<DlgInstance>& instance) {
    auto at = std::lower_bound(mInstances.begin(), mInstances.end(), instance.get(), AddressBefore);
    mInstances.insert(at, instance);
    mByID.emplace(instance->GetID(), instance.get());
}

void DlgExecutor::Erase(const DlgInstance* instance) {
    auto at = std::lower_bound(mInstances.begin(), mInstances.end(), instance, AddressBefore);
    if (at == mInstances.end() || at->get() != instance) return;
    auto [first, last] = mByID.equal_range(instance->GetID());
    for (auto it = first; it != last; ++it)
        if (it->second == instance) {
            mByID.erase(it);
            break;
        }
    mInstances.erase(at);
}

int DlgExecutor::RunDlg(const Ptr<DlgContext>& context, const DlgObjID& nodeID, bool runNow) {
    const int none = UID::Generator::UninitUID();
    Dlg* dlg = context ? context->GetDlg() : nullptr;
    DlgNode* node = dlg ? dlg->FindNode(nodeID) : nullptr;
    if (!node) return none;
    Ptr<DlgInstance> instance = new DlgInstance(context.get(), Handle<Dlg>(), nodeID);
    instance->Init();
    Ptr<DlgNodeInstance> probe = DlgCreateNodeInstance(node, context.get(), Handle<Dlg>());
    const bool begin = !probe || CanBeginAtInstance(probe.get(), *node, probe.get());
    probe = nullptr;
    if (!begin) return none;
    Insert(instance);
    InstanceBeginning(instance);
    if (runNow) {
        instance->Update();
        Flags flags;
        GetEventFlags(flags);
        instance->ProcessEvents(flags);
    }
    return instance->GetID();
}

int DlgExecutor::RunDlg(const Ptr<DlgContext>& context, const DlgObjID& nodeID, const DlgObjID& childID,
                        bool runNow) {
    const int none = UID::Generator::UninitUID();
    Dlg* dlg = context ? context->GetDlg() : nullptr;
    DlgNode* node = dlg ? dlg->FindNode(nodeID) : nullptr;
    if (!node) return none;
    Symbol setName;
    int position = -1;
    if (!node->FindChildSetWithChild(childID, setName, &position)) return none;
    DlgChild* child = node->FindChild(childID);
    if (!child) return none;
    Ptr<DlgNodeInstance> nodeInstance = DlgCreateNodeInstance(node, context.get(), Handle<Dlg>());
    Ptr<DlgChildInstance> childInstance =
        nodeInstance ? nodeInstance->CreateChildInstance(childID) : Ptr<DlgChildInstance>();
    if (!childInstance) childInstance = DlgCreateChildInstance(child, context.get(), Handle<Dlg>(), node, childID);
    if (!childInstance) return none;
    if (!CanBeginAtInstance(childInstance.get(), *child, childInstance.get())) return none;
    childInstance->VisitSelf();
    if (context->GetMode() == DlgContext::eModeRun) childInstance->OnExecute(*child, context.get());
    return RunDlg(context, child->mLink.GetID(), runNow);
}

Ptr<DlgInstance> DlgExecutor::NextInstance(const DlgInstance* after) const {
    size_t at = 0;
    if (after) {
        if (mNextHint > 0 && mNextHint <= mInstances.size() && mInstances[mNextHint - 1].get() == after)
            at = mNextHint;
        else
            at = (size_t)(std::upper_bound(mInstances.begin(), mInstances.end(), after,
                                           [](const DlgInstance* a, const Ptr<DlgInstance>& b) {
                                               return std::less<const DlgInstance*>()(a, b.get());
                                           }) -
                          mInstances.begin());
    }
    if (at >= mInstances.size()) return nullptr;
    mNextHint = at + 1;
    return mInstances[at];
}

Ptr<DlgInstance> DlgExecutor::FindDlg(int id) const {
    // Of several with the id, the first in the set's order.
    DlgInstance* found = nullptr;
    auto [first, last] = mByID.equal_range(id);
    for (auto it = first; it != last; ++it)
        if (!found || std::less<const DlgInstance*>()(it->second, found)) found = it->second;
    return found;
}

Ptr<DlgInstance> DlgExecutor::GetSingleActiveInstance() const {
    return mInstances.size() == 1 ? mInstances.front() : nullptr;
}

void DlgExecutor::StopDlg(int id, bool now) {
    if (Ptr<DlgInstance> i = FindDlg(id)) i->StopCurNodeInstance();
    if (now) RemoveDlg(id);
    else mPendingStops.push_back(id);
}

void DlgExecutor::StopAllDlgs(bool now) {
    std::vector<int> ids;
    for (const auto& i : mInstances) ids.push_back(i->GetID());
    for (int id : ids) StopDlg(id, now);
}

void DlgExecutor::StopDlgAfterNodeCompletes(int id) {
    if (Ptr<DlgInstance> i = FindDlg(id)) i->SetStopAfterNodeCompletes(true);
}

void DlgExecutor::PauseDlg(int id) {
    Ptr<DlgInstance> i = FindDlg(id);
    if (!i) return;
    if (PropertySet* p = i->GetInstanceProps()) p->SetKeyValue(DlgConstants::keyContextPaused, true);
    i->GetLeafInstance()->PauseCurNodeInstance();
}

void DlgExecutor::ResumeDlg(int id) {
    Ptr<DlgInstance> i = FindDlg(id);
    if (!i) return;
    i->GetLeafInstance()->ResumeCurNodeInstance();
    if (PropertySet* p = i->GetInstanceProps()) p->SetKeyValue(DlgConstants::keyContextPaused, false);
}

void DlgExecutor::RemoveDlg(int id) {
    Ptr<DlgInstance> instance = FindDlg(id);
    if (!instance) return;
    InstanceEnding(instance);
    // InstanceEnding may have changed the set: look again.
    Erase(instance.get());
}

void DlgExecutor::RemoveAll() {
    std::vector<int> ids;
    for (const auto& i : mInstances) ids.push_back(i->GetID());
    for (int id : ids) RemoveDlg(id);
}

void DlgExecutor::GetEventFlags(Flags& f) const {
    const unsigned m = mStateMask.mFlags;
    f.mFlags = 0;
    if (m & 3) f.mFlags |= eTakeJump;
    if ((m & 1) || (m & 4)) f.mFlags |= eTakeExit;
    if ((m & 2) && !(m & 1)) f.mFlags |= eTakeReturn;
}

void DlgExecutor::UpdateInstances() {
    Flags flags;
    GetEventFlags(flags);
    std::vector<int> finished;
    const DlgInstance* last = nullptr;
    while (Ptr<DlgInstance> instance = NextInstance(last)) {
        last = instance.get();
        bool paused = false;
        if (PropertySet* p = instance->GetInstanceProps())
            p->GetKeyValue(DlgConstants::keyContextPaused, paused, PropertySet::eSearchLocal);
        if (paused) continue;
        for (int passes = 0;;) {
            if (instance->Update() == DlgInstance::eFinished) {
                finished.push_back(instance->GetID());
                break;
            }
            if (!instance->ProcessEvents(flags)) break;
            if (++passes >= kMaxUpdatesPerPass) {
                finished.push_back(instance->GetID());
                break;
            }
        }
    }
    for (int id : finished) RemoveDlg(id);
    const std::vector<int> stops = std::move(mPendingStops);
    mPendingStops.clear();
    for (int id : stops) RemoveDlg(id);
}

Ptr<DlgContext> DlgExecutor::MakeEvaluationCopy(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                                bool textMode) {
    Ptr<DlgContext> copy = new DlgContext(*context, dlg);
    copy->SetMode(textMode ? DlgContext::eModeTextRender : DlgContext::eModeEvaluate);
    return copy;
}

void DlgExecutor::DoEvaluate(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child) {
    if (!context || !context->GetDlg()) return;
    ContextSavedState* saved = context->SaveContextState();
    const Flags mask = mStateMask;
    mStateMask.mFlags |= 2;
    const int id = child == DlgObjID::msNULL ? RunDlg(context, node, false) : RunDlg(context, node, child, false);
    Flags flags;
    GetEventFlags(flags);
    if (Ptr<DlgInstance> instance = id == UID::Generator::UninitUID() ? nullptr : FindDlg(id)) {
        for (int i = 0; i < 3; ++i) {
            if (instance->Update() == DlgInstance::eFinished) break;
            if (!instance->ProcessEvents(flags)) break;
        }
        context->RestoreContextState(saved);
        RemoveDlg(id);
    }
    DlgContext::FreeContextState(saved);
    mStateMask = mask;
}

NodeAndDlg DlgExecutor::EvaluateDlg(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                    const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                    bool textMode) {
    NodeAndDlg result;
    if (!context) return result;
    const Handle<Dlg> use = dlg.IsEmpty() ? context->GetDlgHandle() : dlg;
    if (!use.GetObject()) return result;
    Ptr<DlgContext> copy = MakeEvaluationCopy(context, use, textMode);
    auto* finder = copy->AddVisitor<DlgVisitorNodeFinderCrit>(DlgVisitorNodeFinderCritFactory::msFactory);
    Ptr<DlgContextVisitor> hold(finder);
    if (finder) finder->mCriteria = criteria;
    DoEvaluate(copy, node, child);
    if (finder && !finder->mFinds.empty()) {
        const DlgObjIDAndDlg& first = finder->mFinds.front();
        if (Dlg* d = first.mhDlg.GetObject()) {
            result.mpNode = d->FindNode(first.mID);
            result.mhDlg = first.mhDlg;
        }
    }
    return result;
}

NodeAndDlg DlgExecutor::EvaluateDlg(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                    const DlgNodeCriteria& criteria, const DlgObjID& node, bool textMode) {
    return EvaluateDlg(context, dlg, criteria, node, DlgObjID::msNULL, textMode);
}

NodeAndDlg DlgExecutor::EvaluateDlg(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                    const DlgNodeCriteria& criteria, const Symbol& name, bool textMode) {
    if (!context) return NodeAndDlg();
    const Handle<Dlg> use = dlg.IsEmpty() ? context->GetDlgHandle() : dlg;
    Dlg* d = use.GetObject();
    DlgNode* node = d ? d->FindNode(name) : nullptr;
    if (!node) return NodeAndDlg();
    return EvaluateDlg(context, use, criteria, node->GetID(), DlgObjID::msNULL, textMode);
}

void DlgExecutor::EvaluateAndCollectNodeIDs(std::vector<DlgObjIDAndDlg>& out, const Ptr<DlgContext>& context,
                                            const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                                            const DlgObjID& node, const DlgObjID& child, bool textMode) {
    if (!context) return;
    const Handle<Dlg> use = dlg.IsEmpty() ? context->GetDlgHandle() : dlg;
    if (!use.GetObject()) return;
    Ptr<DlgContext> copy = MakeEvaluationCopy(context, use, textMode);
    Ptr<DlgContextVisitor> v = copy->AddVisitor(DlgVisitorNodeFinderCritFactory::msCollectFactory);
    auto* finder = dynamic_cast<DlgVisitorNodeFinderCrit*>(v.get());
    finder->mCriteria = criteria;
    DoEvaluate(copy, node, child);
    out.insert(out.end(), finder->mFinds.begin(), finder->mFinds.end());
}

namespace {

// One walk of a query: notes every node it reaches, and halts at a node the
// query has already walked with at least this much depth left (what lies
// behind it has been searched as deep or deeper). One walk stands for the two
// collections (matching nodes, Choices nodes) a plain search makes, and the
// halt keeps a cycle of choices from being searched over and over, which
// grew exponentially with the depth. Where the earlier walk was itself cut
// short past that node (an evaluation takes at most three event rounds, and
// a framed jump carries pending nodes only on its own path), the later walk
// stops where a plain search could have gone on.
class UnplayedWalker : public DlgContextVisitor {
public:
    UnplayedWalker(DlgExecutor::NodeDepthMap& walked, int depth) : mWalked(walked), mDepth(depth) {}
    void VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) override {
        ++mVisitCount;
        ++DlgExecutor::msNodeInstancesEvaluated;
        DlgNode* node = instance->GetDlgNode();
        if (!node) return;
        auto [it, fresh] = mWalked.emplace(node->GetID(), mDepth);
        if (!fresh && it->second >= mDepth) {
            instance->RequestStop();
            if (DlgEventQueue* q = instance->GetEventQueue()) q->PostEvent(DlgEvent::eHalt, DlgEvent::msDefHaltPri);
            return;
        }
        it->second = mDepth;
        mFinds.push_back({node->GetID(), instance->GetDlgHandle()});
    }

    DlgExecutor::NodeDepthMap& mWalked;
    int mDepth;
    std::vector<DlgObjIDAndDlg> mFinds;
};

}  // namespace

bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                      int depth, bool avoidRepeats) {
    NodeIDSet visited;
    if (node != DlgObjID::msNULL) visited.insert(node);
    NodeDepthMap walked;
    return DoLeadsToUnplayedNode(context, dlg, criteria, node, child, depth, avoidRepeats, visited, walked);
}

bool DlgExecutor::DoLeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                        const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                        int depth, bool avoidRepeats, NodeIDSet& visited, NodeDepthMap& walked) {
    if (depth < 0 || !context) return false;
    const Handle<Dlg> use = dlg.IsEmpty() ? context->GetDlgHandle() : dlg;
    if (!use.GetObject()) return false;
    // One walk gathers both what meets the criteria and the Choices nodes
    // to look through.
    Ptr<DlgContext> copy = MakeEvaluationCopy(context, use, false);
    Ptr<UnplayedWalker> walker = new UnplayedWalker(walked, depth);
    copy->AddVisitor(Ptr<DlgContextVisitor>(walker.get()));
    DoEvaluate(copy, node, child);
    std::vector<std::pair<DlgNode*, Handle<Dlg>>> found;
    for (const DlgObjIDAndDlg& f : walker->mFinds) {
        Dlg* d = f.mhDlg.GetObject();
        if (DlgNode* n = d ? d->FindNode(f.mID) : nullptr) found.emplace_back(n, f.mhDlg);
    }
    for (const auto& [n, h] : found)
        if (criteria.Test(n) && context->GetIDExecutionCount(n->GetID()) == 0) return true;
    if (depth == 0) return false;
    for (const auto& [n, h] : found) {
        if (n->GetClassID() != DlgConstants::eDlgNodeChoices) continue;
        if (avoidRepeats && visited.count(n->GetID())) continue;
        visited.insert(n->GetID());
        Set<Ptr<DlgChild>> children;
        n->FindChildren(children);
        for (DlgChild* c : children) {
            Ptr<DlgChildInstance> ci = DlgCreateChildInstance(c, context.get(), h, n, c->GetID());
            if (!ci || !ci->IsVisible(*c, ci.get())) continue;
            if (DoLeadsToUnplayedNode(context, h, criteria, n->GetID(), c->GetID(), depth - 1, avoidRepeats, visited,
                                      walked))
                return true;
        }
    }
    return false;
}

template <class T>
NodeAndDlgTyped<T> DlgExecutor::EvaluateDlgTyped(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                                 const DlgObjID& node, const DlgObjID& child, bool textMode) {
    NodeAndDlgTyped<T> result;
    if (!context) return result;
    const Handle<Dlg> use = dlg.IsEmpty() ? context->GetDlgHandle() : dlg;
    Ptr<DlgContext> copy = MakeEvaluationCopy(context, use, textMode);
    Ptr<DlgContextVisitor> v = copy->AddVisitor(DlgVisitorNodeFinderFactory<T>::msFactory);
    auto* finder = dynamic_cast<DlgVisitorNodeFinder<T>*>(v.get());
    DoEvaluate(copy, node, child);
    result.mpNode = finder->GetNode();
    result.mhDlg = finder->mhDlg;
    return result;
}

template NodeAndDlgTyped<DlgNodeExchange> DlgExecutor::EvaluateDlgTyped<DlgNodeExchange>(
    const Ptr<DlgContext>&, const Handle<Dlg>&, const DlgObjID&, const DlgObjID&, bool);
