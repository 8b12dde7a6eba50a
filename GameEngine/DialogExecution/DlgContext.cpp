// Contexts, execution counts and the priority-ordered event queue.
#include "DialogExecution/DlgContext.h"

#include <algorithm>
#include <cstdio>

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgManager.h"
#include "Foundation/ConsoleBase.h"

const Symbol DlgEvent::msKeyJumpToNodeID("jump to node id");
const Symbol DlgEvent::msKeyJumpToDlg("jump to node dlg");
const Symbol DlgEvent::msKeyJumpPendingNodeIDs("pending nodes post jump");

static const Symbol kKeyNodeCountRemaining("node_count_remaining");
static const Symbol kKeyPostExitScripts("post_exit_script_calls");

DlgEventQueue& DlgEventQueue::operator=(const DlgEventQueue& other) {
    if (this == &other) return *this;
    Clear();
    for (const auto& e : other.mEvents) {
        DlgEvent* copy = PostEvent(e->mKind, e->mPriority);
        *copy = *e;
    }
    return *this;
}

DlgEvent* DlgEventQueue::PostEvent(DlgEvent::EventT kind, int priority) {
    auto event = std::make_unique<DlgEvent>();
    event->mKind = kind;
    event->mPriority = priority;
    DlgEvent* raw = event.get();
    auto at = std::find_if(mEvents.begin(), mEvents.end(),
                           [priority](const std::unique_ptr<DlgEvent>& e) { return e->mPriority < priority; });
    mEvents.insert(at, std::move(event));
    return raw;
}

bool DlgEventQueue::PopFrontEvent() {
    if (mEvents.empty()) return false;
    mEvents.erase(mEvents.begin());
    return true;
}

DlgContext::DlgContext(const Handle<Dlg>& dlg, Mode mode, UID::Generator*& generator, PropertySet*& stateSet) {
    Construct(dlg, mode, generator, stateSet);
}

DlgContext::DlgContext(const Handle<Dlg>& dlg, Mode mode) {
    UID::Generator* generator = nullptr;
    PropertySet* stateSet = nullptr;
    Construct(dlg, mode, generator, stateSet);
}

void DlgContext::Construct(const Handle<Dlg>& dlg, Mode mode, UID::Generator*& generator, PropertySet*& stateSet) {
    if (!generator) generator = &DlgManager::GetIDGenerator();
    miUniqueID = generator->GetNextUniqueID(true);
    if (!stateSet) stateSet = DlgManager::GetAllDlgState().GetObject();
    mpStateSet = stateSet;
    mpInstSet = new ManagedObj<DlgInstanceSet>();
    mpEventQueue = new ManagedObj<DlgEventQueue>();
    mMode = mode;
    mhDlg = dlg;
    if (!mpStateSet || !(mpStateSet->mPropertyFlags & PropertySet::eRuntimeProperties))
        ConsoleMessage(0) << "Warning, DlgContext created with instance properties not flagged as runtime props.  "
                             "Dialog using this context will not affect save games.\n";
}

DlgContext::DlgContext(const DlgContext& other, const Handle<Dlg>& dlg) : RefCountObj_DebugPtr() {
    *this = other;
    if (!dlg.IsEmpty()) mhDlg = dlg;
}

DlgContext& DlgContext::operator=(const DlgContext& other) {
    if (this == &other) return *this;
    miUniqueID = other.miUniqueID;
    mpStateSet = other.mpStateSet;
    mpInstSet = other.mpInstSet;
    mpEventQueue = other.mpEventQueue;
    mMode = other.mMode;
    mhDlg = other.mhDlg;
    mVisitors = other.mVisitors;
    mbVisited = false;
    return *this;
}

void DlgContext::Accept(const Ptr<DlgContextVisitor>&) {}

Symbol DlgContext::GetUniqueContextSymbol() const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", miUniqueID);
    Symbol s("DlgContext");
    s.Concat(digits);
    return s;
}

void DlgContext::AddVisitor(const Ptr<DlgContextVisitor>& visitor) {
    if (!visitor) return;
    auto at = std::lower_bound(mVisitors.begin(), mVisitors.end(), visitor,
                               [](const Ptr<DlgContextVisitor>& a, const Ptr<DlgContextVisitor>& b) {
                                   return a.get() < b.get();
                               });
    if (at != mVisitors.end() && at->get() == visitor.get()) return;
    mVisitors.insert(at, visitor);
}

Ptr<DlgContextVisitor> DlgContext::AddVisitor(DlgContextVisitorFactory& factory) {
    Ptr<DlgContextVisitor> v = factory.CreateVisitor();
    AddVisitor(v);
    return v;
}

void DlgContext::Visit(DlgContext* target) {
    if (!target) return;
    Ptr<DlgContext> hold(target);
    const std::vector<Ptr<DlgContextVisitor>> visitors = mVisitors;
    for (const auto& v : visitors) target->Accept(v);
}

void DlgContext::VisitSelf() {
    Visit(this);
    mbVisited = true;
}

void DlgContext::VisitSelfOnce() {
    if (!mbVisited) VisitSelf();
}

void DlgContext::SetRemainingNodesCount(int count) {
    if (PropertySet* p = GetInstanceProps()) p->SetKeyValue(kKeyNodeCountRemaining, count);
}

int DlgContext::GetRemainingNodesCount() const {
    int count = msInfiniteNodeCountRemaining;
    if (PropertySet* p = GetInstanceProps()) p->GetKeyValue(kKeyNodeCountRemaining, count, PropertySet::eSearchLocal);
    return count;
}

int DlgContext::DecrementRemainingNodesCount() {
    int count = GetRemainingNodesCount();
    if (count == msInfiniteNodeCountRemaining) return count;
    --count;
    SetRemainingNodesCount(count);
    return count;
}

void DlgContext::AddPostExitScript(const String& text) {
    PropertySet* props = GetInstanceProps();
    if (!props) return;
    auto* scripts = props->GetKeyValuePtr<DCArray<String>>(kKeyPostExitScripts, PropertySet::eSearchLocal);
    if (!scripts) {
        props->SetKeyValue(kKeyPostExitScripts, DCArray<String>());
        scripts = props->GetKeyValuePtr<DCArray<String>>(kKeyPostExitScripts, PropertySet::eSearchLocal);
    }
    if (scripts) scripts->Push_Back(text);
}

void DlgContext::GetPostExitScripts(std::vector<String>& out) const {
    PropertySet* props = GetInstanceProps();
    const auto* scripts =
        props ? props->GetKeyValuePtr<DCArray<String>>(kKeyPostExitScripts, PropertySet::eSearchLocal) : nullptr;
    if (scripts) out.assign(scripts->begin(), scripts->end());
}

void DlgContext::PostExitEvent(int priority) {
    if (DlgEventQueue* q = GetEventQueue()) q->PostEvent(DlgEvent::eExit, priority);
}

bool DlgContext::IsHalted() const {
    DlgEventQueue* q = GetEventQueueIfExists();
    DlgEvent* front = q ? q->GetFrontEvent() : nullptr;
    return front && front->mKind == DlgEvent::eHalt;
}

ContextSavedState* DlgContext::SaveContextState() const {
    auto* state = new ContextSavedState();
    if (DlgEventQueue* q = GetEventQueueIfExists()) {
        state->mbHadQueue = true;
        state->mQueue = *q;
    }
    return state;
}

void DlgContext::RestoreContextState(ContextSavedState* state) {
    if (!state) return;
    if (state->mbHadQueue) {
        if (DlgEventQueue* q = GetEventQueue()) *q = state->mQueue;
    } else if (DlgEventQueue* q = GetEventQueueIfExists()) {
        q->Clear();
    }
}

DlgExecutionCountMap* DlgContext::GetExecutionCountMap(PropertySet& set, bool create) {
    const Symbol& key = DlgConstants::strkeyExeCount;
    if (auto* map = set.GetKeyValuePtr<DlgExecutionCountMap>(key, PropertySet::eSearchLocal)) return map;
    if (!create) return nullptr;
    set.SetKeyValue(key, DlgExecutionCountMap());
    return set.GetKeyValuePtr<DlgExecutionCountMap>(key, PropertySet::eSearchLocal);
}

DlgExecutionCountMap* DlgContext::GetStateExecutionCountMap(bool create) const {
    return mpStateSet ? GetExecutionCountMap(*mpStateSet, create) : nullptr;
}

int DlgContext::GetIDExecutionCount(const DlgObjID& id) const {
    // A read creates nothing.
    const DlgExecutionCountMap* map = GetStateExecutionCountMap(false);
    if (!map) return 0;
    auto it = map->find(id);
    return it == map->end() ? 0 : it->second;
}

void DlgContext::IncrementIDExecutionCount(const DlgObjID& id) {
    if (DlgExecutionCountMap* map = GetStateExecutionCountMap(true)) {
        ++(*map)[id];
        PropertySet::MarkKeyModified(mpStateSet, DlgConstants::strkeyExeCount);
    }
}
