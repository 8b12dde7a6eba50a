// The classic dialog manager: queued starts, the per-frame update, stops,
// instance ids and the saved element state.
#include "ClassicDialog/DialogManager.h"

#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogDialogInstance.h"
#include "ClassicDialog/DialogItemInstance.h"
#include "ClassicDialog/DialogUI.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptManager.h"

DialogManager DialogManager::msDialogManager;
const char* const DialogManager::kRuntimDlgLogicName = "runtime_dialog_logic.prop";

// Without the save-game layer (tools, tests) the state lives here.
static PropertySet& LocalDialogState() {
    static PropertySet* sState = new PropertySet();
    return *sState;
}

DialogManager::~DialogManager() {
    // Static teardown: instances would reach services already gone.
    mInstances.clear();
    mPendingSoloItems.clear();
}

DialogManager::BusyScope::~BusyScope() {
    if (--msDialogManager.mBusy == 0) msDialogManager.FlushDeferred();
}

// Requests that callbacks make while a flush runs join its next pass; a few
// passes serve chains of them, the rest waits for the next safe point.
void DialogManager::FlushDeferred() {
    if (mbFlushing) return;
    mbFlushing = true;
    if (mbDeleteAllDeferred) {
        mbDeleteAllDeferred = false;
        DoDeleteAll();
    }
    for (int pass = 0; pass < 4 && !mbDeleteAllDeferred; ++pass) {
        std::vector<int> ids;
        for (const auto& [id, inst] : mInstances)
            if (inst && inst->HasDeferred()) ids.push_back(id);
        if (ids.empty()) break;
        BusyScope busy;
        for (int id : ids)
            if (DialogInstance* inst = GetDialogInstance(id)) inst->ApplyDeferred();
    }
    mbFlushing = false;
    if (mbDeleteAllDeferred) {
        mbDeleteAllDeferred = false;
        DoDeleteAll();
    }
}

PropertySet* DialogManager::GetAllDlgState() {
    ClassicDialogServices& s = GetClassicDialogServices();
    if (s.GetRuntimeProperties) {
        Handle<PropertySet> h = s.GetRuntimeProperties(kRuntimDlgLogicName);
        if (PropertySet* set = h ? h.GetObject() : nullptr) return set;
    }
    return &LocalDialogState();
}

void DialogManager::ClearAllDlgState() {
    if (PropertySet* set = GetAllDlgState()) set->Clear();
}

void DialogManager::DoInitialize() {
    Handle<PropertySet> h = GetClassicDialogServices().GetRuntimeProperties(kRuntimDlgLogicName);
    if (HandleObjectInfo* info = h.GetHandleObjectInfo()) info->LockAsNotUnloadable(true);
}

void DialogManager::DoShutdown() {
    Handle<PropertySet> h = GetClassicDialogServices().GetRuntimeProperties(kRuntimDlgLogicName);
    if (HandleObjectInfo* info = h.GetHandleObjectInfo()) info->LockAsNotUnloadable(true);
    DoDeleteAll();
    ClearAllDlgState();
    mGoneWaiters.clear();
}

int DialogManager::GenerateNextInstanceID() {
    auto advance = [](int id) { return id >= kMaxInstanceID || id < 1 ? 1 : id + 1; };
    if (mNextInstanceID < 1 || mNextInstanceID > kMaxInstanceID) mNextInstanceID = 1;
    for (size_t guard = 0; mInstances.count(mNextInstanceID) && guard <= mInstances.size(); ++guard)
        mNextInstanceID = advance(mNextInstanceID);
    const int id = mNextInstanceID;
    mNextInstanceID = advance(mNextInstanceID);
    return id;
}

void DialogManager::DestroyPending(Pending& p) {
    delete p.mpInstance;
    p = Pending();
}

int DialogManager::RunDialog(const Handle<DialogResource>& resource, const String& name, const String& branch) {
    DialogResource* res = resource.IsEmpty() ? nullptr : resource.GetObject();
    if (!res) {
        ConsoleMessage(0, "Dialog System") << "Invalid handle to DialogResource" << "\n";
        return -1;
    }
    const bool isDialog = res->GetDialog(name) != nullptr;
    const bool isSolo = res->GetSoloItem(name, false) != nullptr;
    if (isDialog && isSolo) {
        ConsoleMessage(0, "Dialog System") << "Error: Dialog resource \"" << res->mObjectName
                                           << "\" has both a dialog and solo item with name \"" << name << "\"\n";
        return -1;
    }
    if (!isDialog && !isSolo) {
        ConsoleMessage(0, "Dialog System") << "Error: Dialog resource \"" << res->mObjectName
                                           << "\" has neither a dialog nor solo item with name \"" << name << "\"\n";
        return -1;
    }
    const int id = GenerateNextInstanceID();
    auto* inst = new DialogInstance(resource, [](int instance) { DialogUI::DisplayDialogOptions(instance); });
    inst->mInstanceID = id;
    if (isDialog) {
        if (GetDialogInstance(mCurrentDialogID) && mCurrentDialogID > 0) StopDialog(mCurrentDialogID);
        if (mPendingDialogID != -1 && !mbPendingIsContinue) DestroyPending(mPendingDialog);
        mPendingDialog = {inst, name, branch};
        mPendingDialogID = id;
        mbPendingIsContinue = false;
    } else {
        mPendingSoloItems[id] = {inst, name, String()};
    }
    return id;
}

bool DialogManager::ContinueDialog(int id, const String& name, const String& branch) {
    auto it = mInstances.find(id);
    if (it == mInstances.end() || !it->second) return false;
    DialogInstance* inst = it->second;
    if (inst->GetActiveDlgDlgInstance() && id == mCurrentDialogID && inst->GetActiveDialogName().IsEquivalentTo(name)) {
        ConsoleMessage(0, "Dialog System") << "trying to run dialog twice\n";
        return true;
    }
    if (mPendingDialogID != -1 && !mbPendingIsContinue) DestroyPending(mPendingDialog);
    mPendingDialog = {inst, name, branch};
    mPendingDialogID = id;
    mbPendingIsContinue = true;
    return true;
}

bool DialogManager::StopDialog(int id) {
    if (auto it = mInstances.find(id); it != mInstances.end() && it->second) {
        it->second->ExitDialog();
        if (mPendingDialogID == id && mbPendingIsContinue) {
            mPendingDialogID = -1;
            mPendingDialog = Pending();
        }
        return true;
    }
    if (mPendingDialogID != -1 && mPendingDialogID == id) {
        mPendingDialogID = -1;
        if (mbPendingIsContinue) mPendingDialog = Pending();
        else DestroyPending(mPendingDialog);
        return true;
    }
    if (auto it = mPendingSoloItems.find(id); it != mPendingSoloItems.end()) {
        DestroyPending(it->second);
        mPendingSoloItems.erase(it);
        return true;
    }
    return false;
}

void DialogManager::DropAllPending() {
    if (mPendingDialogID != -1) {
        if (mbPendingIsContinue) mPendingDialog = Pending();
        else DestroyPending(mPendingDialog);
        mPendingDialogID = -1;
    }
    for (auto& [id, p] : mPendingSoloItems) DestroyPending(p);
    mPendingSoloItems.clear();
}

void DialogManager::StopAll() {
    for (auto& [id, inst] : mInstances)
        if (inst) inst->ExitDialog();
    DropAllPending();
}

void DialogManager::DoDeleteAll() {
    // Scripts run by the manager's own walk cannot pull it from under itself.
    if (mBusy > 0) {
        mbDeleteAllDeferred = true;
        return;
    }
    BusyScope busy;
    std::map<int, DialogInstance*> doomed;
    doomed.swap(mInstances);
    for (auto& [id, inst] : doomed) delete inst;
    DropAllPending();
    mChoreAgentRemap.clear();
    mCurrentDialogID = -1;
    mbDeleteAllDeferred = false;
}

void DialogManager::DoPeriodicCall() {
    if (GetClassicDialogServices().Dialog20Enabled()) return;
    BusyScope busy;
    if (PropertySet* state = GetAllDlgState()) {
        for (const String& name : mPendingPropRemovals) {
            const Symbol key(name);
            if (!state->ExistKey(key, false)) continue;
            PropertySet* own = state->GetKeyValuePtr<PropertySet>(key, PropertySet::eSearchLocal);
            if (own && own->GetNumKeys() == 0) state->RemoveKey(key);
        }
    }
    mPendingPropRemovals.clear();
    std::vector<int> ids;
    for (const auto& [id, inst] : mInstances) ids.push_back(id);
    std::vector<int> ended;
    for (int id : ids) {
        if (mbDeleteAllDeferred) break;
        auto it = mInstances.find(id);
        if (it == mInstances.end()) continue;
        if (!it->second) {
            if (mCurrentDialogID == id) mCurrentDialogID = -1;
            continue;
        }
        it->second->PeriodicUpdate();
        if (it->second->IsExiting()) ended.push_back(id);
    }
    if (mbDeleteAllDeferred) return;   // the busy scope's end deletes everything
    std::vector<std::pair<int, DialogInstance*>> removed;
    for (int id : ended) {
        auto it = mInstances.find(id);
        if (it == mInstances.end()) continue;
        removed.emplace_back(id, it->second);
        mInstances.erase(it);
    }
    for (auto& [id, inst] : removed) {
        const bool show = inst->GetShowSubtitles();
        if (mPendingDialogID == id && mbPendingIsContinue) {
            mPendingDialogID = -1;
            mPendingDialog = Pending();
        }
        delete inst;
        if (mCurrentDialogID == id) mCurrentDialogID = -1;
        if (show) DialogUI::msDialogUI.DoDlgEndCallback(id);
        DialogUI::msDialogUI.EndUI(id);
    }
    WakeGoneWaiters();
    ExecutePeriodic();
}

void DialogManager::AddGoneWaiters(int id, const std::vector<WeakPtr<ScriptObject>>& threads) {
    for (const WeakPtr<ScriptObject>& t : threads) mGoneWaiters.emplace_back(id, t);
}

// A thread woken, killed or waiting for something else meanwhile is left alone.
void DialogManager::WakeGoneWaiters() {
    std::vector<std::pair<int, WeakPtr<ScriptObject>>> waiters;
    waiters.swap(mGoneWaiters);
    for (auto& [id, thread] : waiters)
        if (ScriptObject* t = thread.get(); t && t->mWaitDialog == id) t->DialogCompleted(id);
}

void DialogManager::ExecutePeriodic() {
    BusyScope busy;
    if (mPendingDialogID != -1) {
        Pending p = mPendingDialog;
        const int id = mPendingDialogID;
        const bool cont = mbPendingIsContinue;
        mPendingDialogID = -1;
        mPendingDialog = Pending();
        mbPendingIsContinue = false;
        if (!cont) mInstances[id] = p.mpInstance;
        mCurrentDialogID = id;
        DialogUI::msDialogUI.DoDlgBeginCallback(id);
        if (DialogInstance* inst = GetDialogInstance(id)) inst->RunDialog(p.mName, p.mBranchName);
    }
    std::map<int, Pending> solos;
    solos.swap(mPendingSoloItems);
    for (auto& [id, p] : solos) {
        mInstances[id] = p.mpInstance;
        DialogResource* res = p.mpInstance->GetResourceObject();
        DialogItem* item = res ? res->GetSoloItem(p.mName, false) : nullptr;
        if (!item || item->mbSpoken) DialogUI::msDialogUI.DoDlgBeginCallback(id);
        if (DialogInstance* inst = GetDialogInstance(id)) inst->RunSoloItem(p.mName);
    }
}

DialogInstance* DialogManager::GetDialogInstance(int id) const {
    if (auto it = mInstances.find(id); it != mInstances.end() && it->second) return it->second;
    if (mPendingDialogID != -1 && mPendingDialogID == id) return mPendingDialog.mpInstance;
    if (auto it = mPendingSoloItems.find(id); it != mPendingSoloItems.end()) return it->second.mpInstance;
    return nullptr;
}

int DialogManager::GetInstanceID(const DialogInstance* instance) const {
    for (const auto& [id, inst] : mInstances)
        if (inst == instance) return id;
    if (mPendingDialogID != -1 && mPendingDialog.mpInstance == instance) return mPendingDialogID;
    for (const auto& [id, p] : mPendingSoloItems)
        if (p.mpInstance == instance) return id;
    return -1;
}

bool DialogManager::IsInstanceActive() const {
    return !mInstances.empty() || mPendingDialogID != -1 || !mPendingSoloItems.empty();
}

DialogItem* DialogManager::GetPendingSoloItem(int id) const {
    auto it = mPendingSoloItems.find(id);
    if (it == mPendingSoloItems.end() || !it->second.mpInstance) return nullptr;
    DialogResource* res = it->second.mpInstance->GetResourceObject();
    return res ? res->GetSoloItem(it->second.mName, true) : nullptr;
}

int DialogManager::GetNumSoloInstanceIDs() const {
    int n = 0;
    for (const auto& [id, inst] : mInstances) n += inst && inst->GetSoloInstance();
    return n;
}

void DialogManager::GetAllSoloInstanceIDs(std::vector<int>& out) const {
    out.clear();
    for (const auto& [id, inst] : mInstances)
        if (inst && inst->GetSoloInstance()) out.push_back(id);
}

int DialogManager::GetCurrentSingleDialogInstanceID() const {
    if (mCurrentDialogID >= 1) return mCurrentDialogID;
    std::vector<int> solos;
    GetAllSoloInstanceIDs(solos);
    return solos.size() == 1 ? solos[0] : -1;
}

DialogInstance* DialogManager::GetCurrentDialog() const {
    if (mCurrentDialogID <= 0) return nullptr;
    auto it = mInstances.find(mCurrentDialogID);
    return it == mInstances.end() ? nullptr : it->second;
}

void DialogManager::AdvanceInstanceCurrentLine(int id) {
    auto it = mInstances.find(id);
    if (it == mInstances.end() || !it->second) return;
    if (DialogItemInstance* item = it->second->GetActiveDlgItemInstance()) item->AdvanceCurrentLine();
}

void DialogManager::AdvanceAllInstancesCurrentLine() {
    for (const auto& [id, inst] : mInstances)
        if (inst)
            if (DialogItemInstance* item = inst->GetActiveDlgItemInstance()) item->AdvanceCurrentLine();
}

void DialogManager::SetChoreAgentRemap(const std::map<String, String>& remap) {
    mChoreAgentRemap.clear();
    for (const auto& [from, to] : remap) mChoreAgentRemap[from] = to;
}

void DialogManager::DoExchangeRepeatedCallback(uint32_t uid) {
    if (mExchangeRepeatedCallback.empty()) return;
    ScriptManager::Execute(mExchangeRepeatedCallback + "(" + String::Format("%u", uid) + ")");
}
