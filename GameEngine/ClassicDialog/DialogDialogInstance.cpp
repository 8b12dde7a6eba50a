// Dialog and branch instances: the branch stack, enter item, choices, the
// chosen item, exit item, jumps and fallback items.
#include "ClassicDialog/DialogDialogInstance.h"

#include "ClassicDialog/DialogItemInstance.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUI.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"

// ---- DialogDialogInstance

DialogDialogInstance::DialogDialogInstance(DialogDialog* dialog, const String& propsName, int instanceID,
                                           int priority, const String& startBranch)
    : DialogBaseInstance(dialog, propsName, instanceID, priority) {
    DialogBranch* b = startBranch.empty() ? dialog->GetStartBranch() : dialog->GetBranch(startBranch);
    if (b) Push(b);
}

DialogDialogInstance::~DialogDialogInstance() {
    StopBackgroundChore();
    ClearBranchStack();
}

void DialogDialogInstance::Push(DialogBranch* branch) {
    const int depth = (int)mBranchStack.size() + 1;
    mBranchStack.push_back(new DialogBranchInstance(
        branch, String(), mInstanceID, mBGChorePriority + DialogBranchInstance::kBGPriorityMultiplier * depth));
}

void DialogDialogInstance::Run() {
    if (DialogBranchInstance* top = CurrentBranchInstance()) {
        RunBackgroundChore();
        top->Run();
    } else {
        Exit();
    }
}

void DialogDialogInstance::PeriodicUpdate() {
    DialogBranchInstance* top = CurrentBranchInstance();
    if (!top) return;
    top->PeriodicUpdate();
    top = CurrentBranchInstance();
    if (!top) return;
    if (top->mResult == 1 || (top->mResult == 0 && top->mStatus == 1)) {
        PopAndContinue();
    } else if (top->mResult == 2) {
        Exit();
    } else if (top->mResult == 0 && top->mStatus == 2) {
        if (DialogBranch* target = mpElem->GetBranch(top->mJumpTarget)) {
            top->PrepForJump();
            Push(target);
            CurrentBranchInstance()->Run();
        } else {
            ConsoleMessage(0, "Dialog System") << "Error, attempt to jump to branch " << top->mJumpTarget
                                               << " failed, unable to find branch\n";
            PopAndContinue();
        }
    }
}

void DialogDialogInstance::Exit() {
    StopBackgroundChore();
    ClearBranchStack();
    mbFinished = true;
}

void DialogDialogInstance::PopAndContinue() {
    if (!mBranchStack.empty()) {
        DialogBranchInstance* top = mBranchStack.back();
        mBranchStack.pop_back();
        delete top;
    }
    if (CurrentBranchInstance()) {
        RunBackgroundChore();
        CurrentBranchInstance()->Run();
    } else {
        Exit();
    }
}

void DialogDialogInstance::SetActiveBranch(const String& branch) {
    DialogBranch* b = mpElem->GetBranch(branch);
    if (!b) return;
    ClearBranchStack();
    Push(b);
}

void DialogDialogInstance::ClearBranchStack() {
    std::vector<DialogBranchInstance*> doomed;
    doomed.swap(mBranchStack);
    for (DialogBranchInstance* b : doomed) delete b;
}

void DialogDialogInstance::SetExecutingItemComplete() {
    if (DialogBranchInstance* top = CurrentBranchInstance()) top->SetExecutingItemComplete();
}

void DialogDialogInstance::Suspend() {
    if (mbSuspended) return;
    mbSuspended = true;
    StopBackgroundChore();
    mbBGChoreStarted = false;
    for (DialogBranchInstance* b : mBranchStack) b->Suspend();
}

void DialogDialogInstance::Reanimate() {
    if (!mbSuspended) return;
    RunBackgroundChore();
    for (DialogBranchInstance* b : mBranchStack) b->Reanimate();
    mbSuspended = false;
}

// ---- DialogBranchInstance

DialogBranchInstance::DialogBranchInstance(DialogBranch* branch, const String& propsName, int instanceID, int priority)
    : DialogBaseInstance(branch, propsName, instanceID, priority) {}

DialogBranchInstance::~DialogBranchInstance() {
    StopBackgroundChore();
    mAvailableItems.clear();
    ClearExecutingItem();
}

static DialogItem* ItemOf(DialogBranch* b, int id) { return b->mpResource ? b->mpResource->GetRes<DialogItem>(id) : nullptr; }

void DialogBranchInstance::Run() {
    mStatus = 0;
    RunBackgroundChore();
    if (!mbItemStatesReset) {
        mbItemStatesReset = true;
        for (const DArray<int>* list : {&mpElem->mItems, &mpElem->mEnterItems, &mpElem->mExitItems})
            for (int id : *list)
                if (DialogItem* item = ItemOf(mpElem, id); item && item->mbResetCurExchangeOnBranchReEntry)
                    ResetItemExchangeState(item);
    }
    if (!mbBegun) {
        mbBegun = true;
        DialogUI::msDialogUI.DoBranchBeginCallback(mInstanceID);
        RunScript(mpElem->mEnterScript);
    }
    DialogItem* enter = GetVisibleEnterItem();
    if (!enter) enter = GetFallbackEnterItem();
    if (!mbEnterItemDone && enter) {
        RunItem(enter);
        mExecutingKind = 0;
        return;
    }
    mbEnterItemDone = true;
    mAvailableItems.clear();
    for (int id : mpElem->mItems)
        if (DialogItem* item = ItemOf(mpElem, id); item && !item->mbFallbackModeOn && item->IsInstanceVisible())
            mAvailableItems.push_back(item);
    if (mAvailableItems.empty())
        for (int id : mpElem->mItems)
            if (DialogItem* item = ItemOf(mpElem, id); item && item->mbFallbackModeOn && item->IsInstanceVisible() &&
                                                     FallbackCategorySatisfied(item->mFallbackInput ? item->mFallbackInput
                                                                                                    : DialogItem::eFallbackChoice))
                mAvailableItems.push_back(item);
    if (mAvailableItems.empty()) {
        Exit();
        return;
    }
    if (DialogInstance* owner = DialogManager::msDialogManager.GetDialogInstance(mInstanceID)) owner->CallInputCallback();
}

void DialogBranchInstance::PeriodicUpdate() {
    if (!mpExecutingItem) {
        if (!mPendingJump.empty()) {
            mJumpTarget = mPendingJump;
            mStatus = 2;
            mAvailableItems.clear();
            mPendingJump.clear();
        }
        return;
    }
    mpExecutingItem->PeriodicUpdate();
    String jump;
    if (!mpExecutingItem || !mpExecutingItem->IsFinished(jump)) return;
    if (!mPendingJump.empty()) {
        jump = mPendingJump;
        mPendingJump.clear();
    }
    mExitTrigger = std::max(mpExecutingItem->GetDlgElem()->mExitTrigger, mpExecutingItem->GetExchangeExitTrigger());
    mJumpTarget = jump;
    mStatus = 0;
    ClearExecutingItem();
    mAvailableItems.clear();
    if (mExecutingKind == 0) mbEnterItemDone = true;
    if (mExecutingKind == 2) mbExitItemDone = true;
    if (mExitTrigger != 0) {
        Exit();
    } else if (!jump.empty()) {
        mStatus = 2;
        return;
    } else if (mbExitItemDone) {
        Exit();
    }
    if (mStatus == 0 && !mpExecutingItem) {
        DialogInstance* owner = DialogManager::msDialogManager.GetDialogInstance(mInstanceID);
        if (owner && owner->IsExiting()) {
            mExitTrigger = 2;
            Exit();
        } else {
            Run();
        }
    }
}

void DialogBranchInstance::Exit() {
    DialogItem* exitItem = GetVisibleExitItem();
    if (!exitItem) exitItem = GetFallbackExitItem();
    if (!mbExitItemDone && exitItem) {
        RunItem(exitItem);
        mExecutingKind = 2;
        return;
    }
    if (!mbExitScriptRun) {
        mbExitScriptRun = true;
        RunScript(mpElem->mExitScript);
    }
    DialogUI::msDialogUI.DoBranchEndCallback(mInstanceID);
    StopBackgroundChore();
    mResult = mExitTrigger;
    mStatus = 1;
}

void DialogBranchInstance::SelectItem(int index) {
    if (index < 0 || index >= (int)mAvailableItems.size()) return;
    RunItem(mAvailableItems[(size_t)index]);
    mExecutingKind = 1;
}

void DialogBranchInstance::RunItem(DialogItem* item) {
    ClearExecutingItem();
    mpExecutingItem = new DialogItemInstance(item, String(), mInstanceID, mBGChorePriority + DialogItemInstance::kBGPriorityAug);
    mpExecutingItem->Run();
}

String DialogBranchInstance::ItemNameAtIndex(int index) const {
    return index >= 0 && index < (int)mAvailableItems.size() ? mAvailableItems[(size_t)index]->mName : String();
}

Symbol DialogBranchInstance::ItemUserDataAtIndex(int index) const {
    return index >= 0 && index < (int)mAvailableItems.size() ? mAvailableItems[(size_t)index]->mUserData : Symbol();
}

String DialogBranchInstance::ItemDisplayTextAtIndex(int index) const {
    if (index < 0 || index >= (int)mAvailableItems.size()) return String();
    DialogItemInstance probe(mAvailableItems[(size_t)index], String(), mInstanceID,
                             mBGChorePriority + DialogItemInstance::kBGPriorityAug);
    return probe.GetItemInGameDisplayText();
}

String DialogBranchInstance::ItemFirstLineTextAtIndex(int index) const {
    if (index < 0 || index >= (int)mAvailableItems.size()) return String();
    DialogItemInstance probe(mAvailableItems[(size_t)index], String(), mInstanceID,
                             mBGChorePriority + DialogItemInstance::kBGPriorityAug);
    return probe.GetFirstLineText();
}

Handle<Q5Texture> DialogBranchInstance::ItemTextureAtIndex(int index) const {
    if (index < 0 || index >= (int)mAvailableItems.size()) return Handle<Q5Texture>();
    DialogItemInstance probe(mAvailableItems[(size_t)index], String(), mInstanceID,
                             mBGChorePriority + DialogItemInstance::kBGPriorityAug);
    return probe.GetItemTexture();
}

void DialogBranchInstance::ResetItemExchangeState(DialogItem* item) {
    DialogItemInstance probe(item, String(), mInstanceID, mBGChorePriority + DialogItemInstance::kBGPriorityAug);
    probe.ResetExchangeState();
}

void DialogBranchInstance::PrepForJump() {
    if (!mpElem->mPersistBGChore && mbBGChoreAdded) {
        StopBackgroundChore();
        mbBGChoreStarted = false;
    }
}

void DialogBranchInstance::SetExecutingItemComplete() {
    if (mpExecutingItem) mpExecutingItem->SetGameExecutionComplete(true);
}

DialogItem* DialogBranchInstance::GetVisibleEnterItem() const {
    const bool firstAlways = DialogManager::msDialogManager.GetBehaviorFlags() & DialogManager::eBCEnterItem;
    for (int id : mpElem->mEnterItems)
        if (DialogItem* item = ItemOf(mpElem, id)) {
            if (firstAlways) return item;
            if (!item->mbFallbackModeOn && item->IsInstanceVisible()) return item;
        }
    return nullptr;
}

DialogItem* DialogBranchInstance::GetVisibleExitItem() const {
    const bool firstAlways = String(GameEngine::GetGameName()).IsEquivalentTo("Thistle1");
    for (int id : mpElem->mExitItems)
        if (DialogItem* item = ItemOf(mpElem, id)) {
            if (firstAlways) return item;
            if (!item->mbFallbackModeOn && item->IsInstanceVisible()) return item;
        }
    return nullptr;
}

DialogItem* DialogBranchInstance::GetFallbackEnterItem() const {
    for (int id : mpElem->mEnterItems)
        if (DialogItem* item = ItemOf(mpElem, id); item && item->mbFallbackModeOn && item->IsInstanceVisible() &&
                                                   FallbackCategorySatisfied(item->mFallbackInput ? item->mFallbackInput
                                                                                                  : DialogItem::eFallbackEnter))
            return item;
    return nullptr;
}

DialogItem* DialogBranchInstance::GetFallbackExitItem() const {
    for (int id : mpElem->mExitItems)
        if (DialogItem* item = ItemOf(mpElem, id); item && item->mbFallbackModeOn && item->IsInstanceVisible() &&
                                                   FallbackCategorySatisfied(item->mFallbackInput ? item->mFallbackInput
                                                                                                  : DialogItem::eFallbackExit))
            return item;
    return nullptr;
}

bool DialogBranchInstance::FallbackCategorySatisfied(int input) const {
    switch (input) {
    case DialogItem::eFallbackEnter: return GetVisibleEnterItem() == nullptr;
    case DialogItem::eFallbackChoice:
        for (int id : mpElem->mItems)
            if (DialogItem* item = ItemOf(mpElem, id); item && !item->mbFallbackModeOn && item->IsInstanceVisible())
                return false;
        return true;
    case DialogItem::eFallbackExit: return GetVisibleExitItem() == nullptr;
    default: return false;
    }
}

void DialogBranchInstance::ClearExecutingItem() {
    DialogItemInstance* item = mpExecutingItem;
    mpExecutingItem = nullptr;
    delete item;
}

void DialogBranchInstance::Suspend() {
    if (mbSuspended) return;
    mbSuspended = true;
    StopBackgroundChore();
    mbBGChoreStarted = false;
}

void DialogBranchInstance::Reanimate() {
    if (!mbSuspended) return;
    RunBackgroundChore();
    mbSuspended = false;
}
