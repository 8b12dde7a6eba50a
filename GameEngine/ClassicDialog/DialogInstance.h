// One run of the classic dialog system, an interactive dialog or one solo
// item, named by the id the manager handed out: its dialog or item
// instances, the background chores its elements request (stacked per chore
// name), whether subtitles show, and the callbacks of threads waiting for it.
// DialogBaseInstance is the base of the dialog, branch and item instances:
// their element, saved state, scripts, rules and background-chore request.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "Animation/PlaybackController.h"
#include "ClassicDialog/DialogResource.h"
#include "Containers/DArray.h"
#include "Containers/Callbacks.h"
#include "Script/ScriptObject.h"
#include "Script/ScriptWaitable.h"

class DialogDialogInstance;
class DialogBranchInstance;
class DialogItemInstance;
class PropertySet;

class DialogInstance : public ScriptWaitable {
public:
    struct BGChoreState {
        DArray<int>             mPriorityStack;   // one per outstanding request, newest last
        Ptr<PlaybackController> mChorePBC;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    DialogInstance(const Handle<DialogResource>& resource, std::function<void(int)> inputCallback);
    ~DialogInstance() override;
    DialogInstance(const DialogInstance&) = delete;
    DialogInstance& operator=(const DialogInstance&) = delete;

    void RunDialog(const String& dialog, const String& branch);
    void RunSoloItem(const String& item);
    void PeriodicUpdate();
    void ExitDialog();
    void CallInputCallback();
    void SetActiveBranch(const String& dialog, const String& branch);

    DialogDialogInstance* GetDlgDlgInstance(const String& name) const;
    DialogDialogInstance* GetActiveDlgDlgInstance() const;
    DialogBranchInstance* GetActiveBranch() const;
    DialogItemInstance* GetActiveDlgItemInstance() const;
    DialogItemInstance* GetSoloInstance() const { return mpSoloInstance; }
    const String& GetActiveDialogName() const { return mActiveDialogName; }
    bool GetShowSubtitles() const { return mbShowSubtitles; }
    void SetShowSubtitles(bool show) { mbShowSubtitles = show; }
    bool IsExiting() const { return mbExiting; }
    void SetExecutingItemComplete();

    int GetNumItemChoices() const;
    void SelectItem(int index);
    String ItemNameAtIndex(int index) const;
    String ItemDisplayTextAtIndex(int index) const;
    String ItemFirstLineTextAtIndex(int index) const;
    Symbol ItemUserDataAtIndex(int index) const;
    Handle<Q5Texture> ItemTextureAtIndex(int index) const;
    void ClearDialogs();
    void ClearSolo();

    bool IsBGChorePlaying(const String& chore) const { return mBGChores.count(chore) != 0; }
    void AddPlayingBGChore(const String& chore, int priority);
    void RemovePlayingBGChore(const String& chore);
    void RemoveAllPlayingBGChores();
    const std::map<String, BGChoreState>& GetBGChores() const { return mBGChores; }

    // Requests from scripts while the dialog's own operations run, served at
    // the manager's next safe point.
    // (Within the manager's busy scope.)
    void ApplyDeferred();
    bool HasDeferred() const { return mDeferredSelect >= 0 || mbDeferredSetBranch; }

    // Threads that wait for this instance: they wake once it is gone (the
    // manager wakes them after it has removed the instance).
    void AddCompletionCallback(ScriptObject* thread) override;
    void RemoveCompletionCallback(ScriptObject* thread) override;
    void ModifyWaitRefCount(int) override {}
    Callbacks<int>& GetExitCallbacks() { return mExitCallbacks; }

    const Handle<DialogResource>& GetResource() const { return mhDialogResource; }
    DialogResource* GetResourceObject() const { return mhDialogResource ? mhDialogResource.GetObject() : nullptr; }

    int mInstanceID = -1;

private:
    void DoSetActiveBranch(const String& dialog, const String& branch);

    bool                                          mbShowSubtitles = true;
    bool                                          mbExiting = false;
    HandleLock<DialogResource>                    mhDialogResource;
    std::function<void(int)>                      mInputCallback;
    Callbacks<int>                                mExitCallbacks;
    std::vector<WeakPtr<ScriptObject>>            mWaiters;
    std::map<String, DialogDialogInstance*>       mDialogInstances;
    String                                        mActiveDialogName;
    DialogItemInstance*                           mpSoloInstance = nullptr;
    std::map<String, BGChoreState>                mBGChores;
    int                                           mDeferredSelect = -1;
    bool                                          mbDeferredSetBranch = false;
    String                                        mDeferredDialog, mDeferredBranch;
};

inline void PtrModifyRefCount(DialogInstance*, int) {}

template <class T>
class DialogBaseInstance {
public:
    DialogBaseInstance(T* elem, const String& propsName, int instanceID, int bgPriority);
    DialogBaseInstance(const DialogBaseInstance&) = default;
    virtual ~DialogBaseInstance() { CleanProps(); }
    virtual void Suspend() {}
    virtual void Reanimate() {}

    T* GetDlgElem() const { return mpElem; }
    PropertySet* GetProps();
    bool PropsExist() const;
    void CleanProps();
    void CancelPendingPropRemoval();
    void RunScript(const String& text);
    bool CheckRuleConditions(void* rule);
    bool RunBackgroundChore();
    void StopBackgroundChore();
    bool StopBackgroundChoreStage1(Handle<Chore>& chore, DialogInstance*& owner);
    void StopBackgroundChoreStage2(const Handle<Chore>& chore, DialogInstance* owner);

    T*     mpElem;
    String mPropsName;
    int    mInstanceID;
    bool   mbBGChoreStarted = false;
    bool   mbSuspended = false;
    int    mBGChorePriority;
    bool   mbBGChoreAdded = false;
};
