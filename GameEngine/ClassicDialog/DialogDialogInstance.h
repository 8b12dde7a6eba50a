// The walk of an interactive classic dialog: a stack of branch instances
// (every jump pushes, every finished branch pops), and per branch its enter
// item, the choices offered and run, its exit item, and fallback items.
#pragma once

#include "ClassicDialog/DialogInstance.h"

class DialogBranchInstance;

class DialogDialogInstance : public DialogBaseInstance<DialogDialog> {
public:
    static constexpr int kBaseBGPriority = -998;

    DialogDialogInstance(DialogDialog* dialog, const String& propsName, int instanceID, int priority,
                         const String& startBranch);
    ~DialogDialogInstance() override;

    void Run();
    void PeriodicUpdate();
    void Exit();
    void PopAndContinue();
    void SetActiveBranch(const String& branch);
    DialogBranchInstance* CurrentBranchInstance() const { return mBranchStack.empty() ? nullptr : mBranchStack.back(); }
    void ClearBranchStack();
    void SetExecutingItemComplete();
    void Suspend() override;
    void Reanimate() override;
    bool IsFinished() const { return mbFinished; }
    int GetStackDepth() const { return (int)mBranchStack.size(); }

private:
    void Push(DialogBranch* branch);

    std::vector<DialogBranchInstance*> mBranchStack;
    bool                               mbFinished = false;
};

class DialogBranchInstance : public DialogBaseInstance<DialogBranch> {
public:
    static constexpr int kBGPriorityMultiplier = 20;

    DialogBranchInstance(DialogBranch* branch, const String& propsName, int instanceID, int priority);
    ~DialogBranchInstance() override;

    void Run();
    void PeriodicUpdate();
    void Exit();
    void SelectItem(int index);
    void RunItem(DialogItem* item);
    int GetNumItemChoices() const { return (int)mAvailableItems.size(); }
    String ItemNameAtIndex(int index) const;
    Symbol ItemUserDataAtIndex(int index) const;
    String ItemDisplayTextAtIndex(int index) const;
    String ItemFirstLineTextAtIndex(int index) const;
    Handle<Q5Texture> ItemTextureAtIndex(int index) const;
    void ResetItemExchangeState(DialogItem* item);
    void PrepForJump();
    void SetExecutingItemComplete();
    DialogItem* GetVisibleEnterItem() const;
    DialogItem* GetVisibleExitItem() const;
    DialogItem* GetFallbackEnterItem() const;
    DialogItem* GetFallbackExitItem() const;
    bool FallbackCategorySatisfied(int input) const;
    void ClearExecutingItem();
    void ClearAvailableItems() { mAvailableItems.clear(); }
    void Suspend() override;
    void Reanimate() override;
    DialogItemInstance* GetExecutingItem() const { return mpExecutingItem; }

    bool   mbItemStatesReset = false;
    bool   mbBegun = false;
    bool   mbExitScriptRun = false;
    bool   mbEnterItemDone = false;
    bool   mbExitItemDone = false;
    int    mStatus = 0;   // 0 running, 1 finished, 2 jump due
    int    mExitTrigger = 0;
    int    mResult = 0;
    String mJumpTarget;
    int    mExecutingKind = 0;   // 0 enter item, 1 chosen item, 2 exit item
    String mPendingJump;

private:
    DialogItemInstance*      mpExecutingItem = nullptr;
    std::vector<DialogItem*> mAvailableItems;
};
