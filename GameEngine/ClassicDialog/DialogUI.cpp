// The dialog user interface's callback lists and its timed texts.
#include "ClassicDialog/DialogUI.h"

#include "Script/ScriptManager.h"

DialogUI DialogUI::msDialogUI;
const char* const DialogUI::msDialogObjectDataName = "dialog_instance";

DialogUI::~DialogUI() {
    ScriptManager::UnReferenceFunction(mDialogTestCallback);
    mDialogTestCallback = 0;
    // Static teardown: the timed texts' controllers are gone with the heap.
    mTimedTexts.clear();
    ClearCallbackLists();
}

void DialogUI::SetDialogTestCallback(const String& name) {
    ScriptManager::UnReferenceFunction(mDialogTestCallback);
    mDialogTestCallback = ScriptManager::ReferenceFunction(name);
}

void DialogUI::EndUI(int id) {
    for (TimedText* t : mTimedTexts)
        if (t->GetInstanceID() == id) t->EarlyTerminate();
}

void DialogUI::DispTempSpokenText(int id, DialogExchange* exchange) { mTimedTexts.push_back(new TimedText(id, exchange)); }

void DialogUI::ClearCallbackLists() {
    for (Callbacks<int>* list : {&mNewChoice, &mDlgBegin, &mDlgEnd, &mBranchBegin, &mBranchEnd, &mItemBegin, &mItemEnd,
                                 &mExchangeBegin, &mExchangeEnd})
        list->Clear();
}

TimedText* DialogUI::FindTimedText(int id) const {
    for (TimedText* t : mTimedTexts)
        if (t->GetInstanceID() == id) return t;
    return nullptr;
}

void DialogUI::DeleteAll() {
    // A callback run from a timed text's step: the step's object is still in use.
    if (TimedText::IsStepping()) {
        for (TimedText* t : mTimedTexts) t->MarkFinished();
        return;
    }
    std::vector<TimedText*> doomed;
    doomed.swap(mTimedTexts);
    for (TimedText* t : doomed) delete t;
}

void DialogUI::PeriodicCall() {
    for (size_t i = 0; i < mTimedTexts.size();) {
        if (mTimedTexts[i]->IsFinished()) {
            TimedText* t = mTimedTexts[i];
            mTimedTexts.erase(mTimedTexts.begin() + (long)i);
            delete t;
        } else {
            ++i;
        }
    }
}
