// The bridge from the classic dialog run time to the game's interface
// scripts: nine callback lists (dialog, branch, item and exchange begin and
// end, new choices) called with the instance id, and the timed texts that
// show exchanges without a chore of their own.
#pragma once

#include <vector>

#include "ClassicDialog/TimedText.h"
#include "Containers/Callbacks.h"
#include "Foundation/Periodic.h"

class DialogExchange;

class DialogUI : public Periodic {
public:
    static DialogUI msDialogUI;
    static const char* const msDialogObjectDataName;   // "dialog_instance"

    DialogUI() = default;
    ~DialogUI() override;

    static void Initialize() {}
    static void ShutDown() { msDialogUI.DeleteAll(); }
    static void ClearScriptCallbacks() { msDialogUI.mDialogTestCallback = 0; }
    static void DisplayDialogOptions(int id) { msDialogUI.DispDialogOptions(id); }
    static void DisplayTempSpokenText(int id, DialogExchange* exchange) { msDialogUI.DispTempSpokenText(id, exchange); }

    void DoDlgBeginCallback(int id) { mDlgBegin(id); }
    void DoDlgEndCallback(int id) { mDlgEnd(id); }
    void DoBranchBeginCallback(int id) { mBranchBegin(id); }
    void DoBranchEndCallback(int id) { mBranchEnd(id); }
    void DoItemBeginCallback(int id) { mItemBegin(id); }
    void DoItemEndCallback(int id) { mItemEnd(id); }
    void DoExchangeBeginCallback(int id) { mExchangeBegin(id); }
    void DoExchangeEndCallback(int id) { mExchangeEnd(id); }
    void DispDialogOptions(int id) { mNewChoice(id); }
    void SetDialogTestCallback(const String& name);
    void EndUI(int id);
    void DispTempSpokenText(int id, DialogExchange* exchange);
    TimedText* FindTimedText(int id) const;
    void DeleteAll();
    // Empties the nine lists (the interface's end).
    void ClearCallbackLists();
    int GetDialogTestCallback() const { return mDialogTestCallback; }
    void PeriodicCall() override;
    const std::vector<TimedText*>& GetTimedTexts() const { return mTimedTexts; }

    Callbacks<int> mNewChoice, mDlgBegin, mDlgEnd, mBranchBegin, mBranchEnd, mItemBegin, mItemEnd, mExchangeBegin,
        mExchangeEnd;

private:
    int                     mDialogTestCallback = 0;
    std::vector<TimedText*> mTimedTexts;
};
