// One classic dialog run and the shared base of its element instances:
// starting dialogs and solo items, the stacked background chores, the saved
// element state and the exit callbacks.
#include "ClassicDialog/DialogInstance.h"

#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogDialogInstance.h"
#include "ClassicDialog/DialogItemInstance.h"
#include "ClassicDialog/DialogManager.h"
#include "Animation/ChoreInst.h"
#include "Containers/Method1.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"

DialogInstance::DialogInstance(const Handle<DialogResource>& resource, std::function<void(int)> inputCallback)
    : mhDialogResource(resource), mInputCallback(std::move(inputCallback)) {}

DialogInstance::~DialogInstance() {
    DialogManager::msDialogManager.AddGoneWaiters(mInstanceID, mWaiters);
    GetClassicDialogServices().TerminateActivePaletteClasses(mInstanceID);
    RemoveAllPlayingBGChores();
    ClearDialogs();
    ClearSolo();
}

void DialogInstance::RunDialog(const String& dialog, const String& branch) {
    if (mpSoloInstance) {
        ConsoleMessage(0, "Dialog System")
            << "Error, attempted to run a dialog on a dialog instance already running a solo item\n";
        return;
    }
    DialogResource* res = GetResourceObject();
    DialogDialog* d = res ? res->GetDialog(dialog) : nullptr;
    if (!d) {
        ExitDialog();
        return;
    }
    mActiveDialogName = dialog;
    DialogDialogInstance*& entry = mDialogInstances[dialog];
    if (!entry)
        entry = new DialogDialogInstance(d, String(), mInstanceID, DialogDialogInstance::kBaseBGPriority, branch);
    entry->Run();
}

void DialogInstance::RunSoloItem(const String& item) {
    if (!mDialogInstances.empty()) {
        ConsoleMessage(0, "Dialog System")
            << "Error, attempted to run a solo item on a dialog instance already running an interactive dialog\n";
        return;
    }
    DialogResource* res = GetResourceObject();
    DialogItem* solo = res ? res->GetSoloItem(item, true) : nullptr;
    if (!solo) {
        ExitDialog();
        return;
    }
    mpSoloInstance = new DialogItemInstance(solo, String(), mInstanceID, DialogItemInstance::kBGPrioritySolo);
    mpSoloInstance->Run();
}

void DialogInstance::PeriodicUpdate() {
    if (DialogDialogInstance* active = GetActiveDlgDlgInstance()) {
        active->PeriodicUpdate();
        if (active->IsFinished()) {
            ClearDialogs();
            ExitDialog();
        }
    }
    if (mpSoloInstance) {
        mpSoloInstance->PeriodicUpdate();
        String jump;
        if (mpSoloInstance->IsFinished(jump)) {
            ClearSolo();
            ExitDialog();
        }
    }
}

void DialogInstance::ExitDialog() {
    mExitCallbacks(mInstanceID);
    mbExiting = true;
    mActiveDialogName.clear();
}

void DialogInstance::CallInputCallback() {
    if (mInputCallback) mInputCallback(mInstanceID);
}

void DialogInstance::SetActiveBranch(const String& dialog, const String& branch) {
    if (DialogManager::msDialogManager.IsBusy()) {
        mbDeferredSetBranch = true;
        mDeferredDialog = dialog;
        mDeferredBranch = branch;
        return;
    }
    DoSetActiveBranch(dialog, branch);
}

void DialogInstance::DoSetActiveBranch(const String& dialog, const String& branch) {
    DialogResource* res = GetResourceObject();
    DialogDialog* d = res ? res->GetDialog(dialog) : nullptr;
    if (!d) return;
    DialogDialogInstance* inst = GetDlgDlgInstance(dialog);
    if (!inst) {
        inst = new DialogDialogInstance(d, String(), mInstanceID, DialogDialogInstance::kBaseBGPriority, String());
        mDialogInstances[dialog] = inst;
    }
    inst->SetActiveBranch(branch);
}

void DialogInstance::ApplyDeferred() {
    if (mbDeferredSetBranch) {
        mbDeferredSetBranch = false;
        DoSetActiveBranch(mDeferredDialog, mDeferredBranch);
    }
    if (mDeferredSelect >= 0) {
        const int index = mDeferredSelect;
        mDeferredSelect = -1;
        if (DialogBranchInstance* b = GetActiveBranch(); b && index < b->GetNumItemChoices()) b->SelectItem(index);
    }
}

DialogDialogInstance* DialogInstance::GetDlgDlgInstance(const String& name) const {
    for (const auto& [key, inst] : mDialogInstances)
        if (inst && inst->GetDlgElem()->mName.IsEquivalentTo(name)) return inst;
    return nullptr;
}

DialogDialogInstance* DialogInstance::GetActiveDlgDlgInstance() const {
    auto it = mDialogInstances.find(mActiveDialogName);
    return it == mDialogInstances.end() ? nullptr : it->second;
}

DialogBranchInstance* DialogInstance::GetActiveBranch() const {
    DialogDialogInstance* d = GetActiveDlgDlgInstance();
    return d ? d->CurrentBranchInstance() : nullptr;
}

DialogItemInstance* DialogInstance::GetActiveDlgItemInstance() const {
    if (mpSoloInstance) return mpSoloInstance;
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->GetExecutingItem() : nullptr;
}

void DialogInstance::SetExecutingItemComplete() {
    if (mpSoloInstance) mpSoloInstance->SetGameExecutionComplete(true);
    else if (DialogDialogInstance* d = GetActiveDlgDlgInstance()) d->SetExecutingItemComplete();
}

int DialogInstance::GetNumItemChoices() const {
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->GetNumItemChoices() : 0;
}

void DialogInstance::SelectItem(int index) {
    if (DialogManager::msDialogManager.IsBusy()) {
        mDeferredSelect = index;
        return;
    }
    if (DialogBranchInstance* b = GetActiveBranch()) {
        DialogManager::BusyScope busy;
        b->SelectItem(index);
    }
}

String DialogInstance::ItemNameAtIndex(int index) const {
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->ItemNameAtIndex(index) : String();
}
String DialogInstance::ItemDisplayTextAtIndex(int index) const {
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->ItemDisplayTextAtIndex(index) : String();
}
String DialogInstance::ItemFirstLineTextAtIndex(int index) const {
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->ItemFirstLineTextAtIndex(index) : String();
}
Symbol DialogInstance::ItemUserDataAtIndex(int index) const {
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->ItemUserDataAtIndex(index) : Symbol();
}
Handle<Q5Texture> DialogInstance::ItemTextureAtIndex(int index) const {
    DialogBranchInstance* b = GetActiveBranch();
    return b ? b->ItemTextureAtIndex(index) : Handle<Q5Texture>();
}

void DialogInstance::ClearDialogs() {
    std::map<String, DialogDialogInstance*> doomed;
    doomed.swap(mDialogInstances);
    for (auto& [name, inst] : doomed) delete inst;
}

void DialogInstance::BGChoreState::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, BGChoreState, mPriorityStack);
    META_MEMBER(pDesc, BGChoreState, mChorePBC);
}

void DialogInstance::ClearSolo() {
    DialogItemInstance* solo = mpSoloInstance;
    mpSoloInstance = nullptr;
    delete solo;
}

void DialogInstance::AddPlayingBGChore(const String& chore, int priority) {
    auto it = mBGChores.find(chore);
    if (it != mBGChores.end()) {
        if (it->second.mChorePBC) it->second.mChorePBC->SetPriority(priority);
        it->second.mPriorityStack.Push_Back(priority);
        return;
    }
    BGChoreState& state = mBGChores[chore];
    state.mPriorityStack.Push_Back(priority);
    Handle<Chore> h(chore);
    Chore* c = h ? h.GetObject() : nullptr;
    if (!c) return;
    const float fade = c->mFlags.Test(0x2) ? Chore::GetChoreFadeTime() : 0.0f;
    DialogManager& m = DialogManager::msDialogManager;
    m.SetChoreCreationInstanceID(mInstanceID);
    state.mChorePBC = new PlaybackController();
    c->CreateInstance(priority, nullptr, state.mChorePBC.get());
    if (c->mFlags.Test(0x4)) state.mChorePBC->mFlags |= PlaybackController::eLooping;
    else state.mChorePBC->mFlags &= ~PlaybackController::eLooping;
    m.SetChoreCreationInstanceID(-1);
    if (fade > 0.0f) state.mChorePBC->FadeIn(fade, PlaybackController::eFadeLinear);
    else state.mChorePBC->Play();
}

void DialogInstance::RemovePlayingBGChore(const String& chore) {
    auto it = mBGChores.find(chore);
    if (it == mBGChores.end()) return;
    BGChoreState& state = it->second;
    DArray<int>& stack = state.mPriorityStack;
    if (!stack.IsEmpty()) stack.Remove(stack.GetSize() - 1);
    if (!stack.IsEmpty()) {
        if (state.mChorePBC) state.mChorePBC->SetPriority(stack[stack.GetSize() - 1]);
        return;
    }
    Ptr<PlaybackController> pbc = state.mChorePBC;
    mBGChores.erase(it);
    if (!pbc) return;
    Handle<Chore> h(chore);
    Chore* c = h ? h.GetObject() : nullptr;
    if (c && c->mFlags.Test(0x2) && Chore::GetChoreFadeTime() > 0.0f) {
        pbc->FadeOut(Chore::GetChoreFadeTime(), PlaybackController::eFadeLinear);
    } else {
        pbc->DoPlaybackEnd();
        pbc->DoPlaybackCompleted();
    }
}

void DialogInstance::RemoveAllPlayingBGChores() {
    std::vector<String> names;
    for (const auto& [name, state] : mBGChores) names.push_back(name);
    for (const String& name : names) {
        ConsoleMessage(2) << "Removing BG Chore: " << name << "\n";
        RemovePlayingBGChore(name);
    }
}

void DialogInstance::AddCompletionCallback(ScriptObject* thread) { mWaiters.emplace_back(thread); }

void DialogInstance::RemoveCompletionCallback(ScriptObject* thread) {
    for (auto it = mWaiters.begin(); it != mWaiters.end(); ++it)
        if (it->get() == thread) {
            mWaiters.erase(it);
            return;
        }
}

// ---- DialogBaseInstance

template <class T>
DialogBaseInstance<T>::DialogBaseInstance(T* elem, const String& propsName, int instanceID, int bgPriority)
    : mpElem(elem), mPropsName(propsName.empty() ? String::Format("%lu", elem ? elem->mUID : 0ul) : propsName),
      mInstanceID(instanceID), mBGChorePriority(bgPriority) {
    CancelPendingPropRemoval();
}

template <class T>
PropertySet* DialogBaseInstance<T>::GetProps() {
    PropertySet* state = DialogManager::msDialogManager.GetAllDlgState();
    if (!state) return nullptr;
    const Symbol key(mPropsName);
    if (!state->ExistKey(key, false)) {
        state->SetKeyValue(key, PropertySet());
        if (PropertySet* own = state->GetKeyValuePtr<PropertySet>(key, PropertySet::eSearchLocal))
            if (Handle<PropertySet> defaults = mpElem->GetDefaultProperties(); !defaults.IsEmpty())
                own->AddParent(defaults, false);
    }
    return state->GetKeyValuePtr<PropertySet>(key, PropertySet::eSearchLocal);
}

template <class T>
bool DialogBaseInstance<T>::PropsExist() const {
    PropertySet* state = DialogManager::msDialogManager.GetAllDlgState();
    return state && state->ExistKey(Symbol(mPropsName), false);
}

template <class T>
void DialogBaseInstance<T>::CleanProps() {
    PropertySet* state = DialogManager::msDialogManager.GetAllDlgState();
    const Symbol key(mPropsName);
    if (!state || !state->ExistKey(key, false)) return;
    PropertySet* own = state->GetKeyValuePtr<PropertySet>(key, PropertySet::eSearchLocal);
    if (!own || own->GetNumKeys() == 0) {
        state->RemoveKey(key);
        return;
    }
    own->RemoveRedundantKeys();
    DialogManager::msDialogManager.AddPendingPropRemoval(mPropsName);
}

template <class T>
void DialogBaseInstance<T>::CancelPendingPropRemoval() {
    if (PropertySet* state = DialogManager::msDialogManager.GetAllDlgState()) state->UnRemoveKey(Symbol(mPropsName));
}

template <class T>
void DialogBaseInstance<T>::RunScript(const String& text) {
    if (!text.empty()) ScriptManager::Execute(text);
}

template <class T>
bool DialogBaseInstance<T>::CheckRuleConditions(void* rule) {
    return rule && GetClassicDialogServices().RuleTestConditions(rule);
}

template <class T>
bool DialogBaseInstance<T>::RunBackgroundChore() {
    if (mbBGChoreStarted || !mpElem) return false;
    Handle<Chore> chore = mpElem->GetBackgroundChore(false);
    if (!chore) return false;
    DialogManager& m = DialogManager::msDialogManager;
    if (DialogInstance* owner = m.GetDialogInstance(mInstanceID)) {
        const String name = chore.GetHandleObjectInfo()->GetObjectName();
        if ((m.GetBehaviorFlags() & DialogManager::eBGChoreVersion2) || !owner->IsBGChorePlaying(name)) {
            owner->AddPlayingBGChore(name, mBGChorePriority);
            mbBGChoreAdded = true;
        }
    }
    mbBGChoreStarted = true;
    return true;
}

template <class T>
void DialogBaseInstance<T>::StopBackgroundChore() {
    if (!mbBGChoreAdded) return;
    mbBGChoreAdded = false;
    Handle<Chore> chore = mpElem->GetBackgroundChore(false);
    if (DialogInstance* owner = DialogManager::msDialogManager.GetDialogInstance(mInstanceID); owner && !chore.IsEmpty())
        owner->RemovePlayingBGChore(chore.GetHandleObjectInfo()->GetObjectName());
}

template <class T>
bool DialogBaseInstance<T>::StopBackgroundChoreStage1(Handle<Chore>& chore, DialogInstance*& owner) {
    if (!mbBGChoreAdded) return false;
    mbBGChoreAdded = false;
    chore = mpElem->GetBackgroundChore(false);
    owner = DialogManager::msDialogManager.GetDialogInstance(mInstanceID);
    return owner != nullptr;
}

template <class T>
void DialogBaseInstance<T>::StopBackgroundChoreStage2(const Handle<Chore>& chore, DialogInstance* owner) {
    if (owner && !chore.IsEmpty()) owner->RemovePlayingBGChore(chore.GetHandleObjectInfo()->GetObjectName());
}

template class DialogBaseInstance<DialogDialog>;
template class DialogBaseInstance<DialogBranch>;
template class DialogBaseInstance<DialogItem>;
