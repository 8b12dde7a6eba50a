// Shared fixture of the classic dialog tests: the engine's services, object
// cache and save-game sets of the rules fixture, the element default sets,
// a game language database, one in-memory resource built by the test, the
// user-interface lists recorded in order, and a frame step without a clock.
#pragma once

#include "GameRules/GameRulesFixture.h"

#include "Animation/Chore.h"
#include "Animation/PlaybackController.h"
#include "ClassicDialog/DialogDialogInstance.h"
#include "ClassicDialog/DialogItemInstance.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUI.h"
#include "Containers/Function1.h"
#include "Foundation/Periodic.h"
#include "Localization/LanguageDatabase.h"

inline std::vector<std::string>& UIEvents() {
    static std::vector<std::string> sEvents;
    return sEvents;
}

class ClassicDialogFixture : public GameRulesFixture {
protected:
    void SetUp() override {
        GameRulesFixture::SetUp();
        DialogResource::Initialize();
        mpDB = new LanguageDatabase();
        mpCache->AddCachedObject("english.langdb", mpDB, MetaClassDescription_Typed<LanguageDatabase>::GetMetaClassDescription());
        LanguageDatabase::SetGameLangDB("english.langdb");
        mpRes = new DialogResource();
        mhRes = Handle<DialogResource>(mpCache->AddCachedObject("test.dlg", mpRes));
        mpRes->mObjectName = "test.dlg";
        UIEvents().clear();
        DialogUI& ui = DialogUI::msDialogUI;
        Record(ui.mDlgBegin, [](int id) { UIEvents().push_back("dlg begin " + std::to_string(id)); });
        Record(ui.mDlgEnd, [](int id) { UIEvents().push_back("dlg end " + std::to_string(id)); });
        Record(ui.mBranchBegin, [](int) { UIEvents().push_back("branch begin " + ActiveBranchName()); });
        Record(ui.mBranchEnd, [](int) { UIEvents().push_back("branch end " + ActiveBranchName()); });
        Record(ui.mItemBegin, [](int id) { UIEvents().push_back("item begin " + ActiveItemName(id)); });
        Record(ui.mItemEnd, [](int id) { UIEvents().push_back("item end " + ActiveItemName(id)); });
        Record(ui.mExchangeBegin, [](int id) { UIEvents().push_back("exchange begin " + ActiveExchange(id)); });
        Record(ui.mExchangeEnd, [](int) { UIEvents().push_back("exchange end"); });
        Record(ui.mNewChoice, [](int id) { UIEvents().push_back("choices " + Choices(id)); });
    }
    void TearDown() override {
        DialogUI::ShutDown();
        DialogManager::DeleteAll();
        DialogManager::msDialogManager.ClearAllDlgState();
        DialogManager::msDialogManager.SetBehaviorFlags(0);
        *TimedText::GetFlags() = 0;
        DialogUI& ui = DialogUI::msDialogUI;
        for (Callbacks<int>* l : {&ui.mNewChoice, &ui.mDlgBegin, &ui.mDlgEnd, &ui.mBranchBegin, &ui.mBranchEnd,
                                  &ui.mItemBegin, &ui.mItemEnd, &ui.mExchangeBegin, &ui.mExchangeEnd})
            l->Clear();
        GameRulesFixture::TearDown();
    }

    static void Record(Callbacks<int>& list, void (*fn)(int)) { list.AddCallbackBase(new Function1<int>(fn)); }

    static DialogInstance* Current(int id) { return DialogManager::msDialogManager.GetDialogInstance(id); }
    static std::string ActiveBranchName() {
        DialogInstance* inst = DialogManager::msDialogManager.GetCurrentDialog();
        DialogBranchInstance* b = inst ? inst->GetActiveBranch() : nullptr;
        return b ? std::string(b->GetDlgElem()->mName) : "?";
    }
    static std::string ActiveItemName(int id) {
        DialogInstance* inst = Current(id);
        DialogItemInstance* item = inst ? inst->GetActiveDlgItemInstance() : nullptr;
        return item ? std::string(item->GetDlgElem()->mName) : "?";
    }
    static std::string ActiveExchange(int id) {
        DialogInstance* inst = Current(id);
        DialogItemInstance* item = inst ? inst->GetActiveDlgItemInstance() : nullptr;
        return item ? std::to_string(item->GetCurrentExchangeIndex()) : "?";
    }
    static std::string Choices(int id) {
        DialogInstance* inst = Current(id);
        std::string s;
        for (int i = 0; inst && i < inst->GetNumItemChoices(); ++i) s += (i ? "," : "") + inst->ItemNameAtIndex(i);
        return s;
    }

    // ---- building the resource
    int AddLine(const std::string& text, const std::string& speaker = "Hero") {
        const int id = mNextLangID++;
        LanguageResource* r = mpDB->AddResource(id);
        r->SetText(text);
        r->mPrefix = speaker;
        return id;
    }
    DialogLine* Line(DialogExchange* e, int langID) {
        DialogLine* l = mpRes->AddElem<DialogLine>();
        l->mLangResProxy.mLangID = langID;
        e->mElems.mElems.push_back({mpRes->ToID(l), DialogExchange::eElemLine});
        return l;
    }
    DialogExchange* Exchange(DialogItem* item) {
        DialogExchange* e = mpRes->AddElem<DialogExchange>();
        item->mExchanges.Push_Back(mpRes->ToID(e));
        return e;
    }
    DialogItem* Item(const char* name, int exchanges = 1, int mode = 0) {
        DialogItem* item = mpRes->AddElem<DialogItem>();
        item->mName = name;
        item->mPlaybackMode.mVal = mode;
        for (int i = 0; i < exchanges; ++i) Exchange(item);
        return item;
    }
    DialogItem* Solo(const char* name, int exchanges = 1, int mode = 0) {
        DialogItem* item = Item(name, exchanges, mode);
        mpRes->mSoloItems.Push_Back(mpRes->ToID(item));
        return item;
    }
    DialogDialog* Dialog(const char* name) {
        DialogDialog* d = mpRes->AddElem<DialogDialog>();
        d->mName = name;
        mpRes->mDialogs.Push_Back(mpRes->ToID(d));
        return d;
    }
    DialogBranch* Branch(DialogDialog* d, const char* name) {
        DialogBranch* b = mpRes->AddElem<DialogBranch>();
        b->mName = name;
        d->mBranches.Push_Back(mpRes->ToID(b));
        return b;
    }
    void Add(DArray<int>& list, DialogItem* item) { list.Push_Back(mpRes->ToID(item)); }
    void Link() {
        for (int id : mpRes->mDialogs) mpRes->GetRes<DialogDialog>(id)->SetupChildren();
        for (int id : mpRes->mSoloItems) mpRes->GetRes<DialogItem>(id)->SetupChildren();
    }

    // One frame: the manager after the scripts, then the periodic objects
    // (timed texts, the interface); controllers advance by a fixed step.
    static void Frame(float dt = 1.0f / 60.0f) {
        DialogManager::PeriodicCall();
        PlaybackController::UpdatePlaybackControllers(dt, dt);
        Periodic::CallPeriodics();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until the instance is gone (at most n).
    static bool RunUntilGone(int id, int n = 200) {
        for (int i = 0; i < n; ++i) {
            if (!Current(id)) return true;
            Frame();
        }
        return !Current(id);
    }

    LanguageDatabase*      mpDB = nullptr;
    DialogResource*        mpRes = nullptr;
    Handle<DialogResource> mhRes;
    int                    mNextLangID = 100;
};
