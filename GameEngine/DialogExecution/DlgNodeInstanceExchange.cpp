// Exchange chores: authored (priority 9900, shared agent remap) or built.
#include "DialogExecution/DlgNodeInstanceExchange.h"
#include "Animation/ChoreInst.h"

#include "DialogExecution/DlgExecutionServices.h"
#include "DialogExecution/DlgLineText.h"
#include "DialogExecution/DlgManager.h"
#include "Foundation/ConsoleBase.h"

const char* const DlgNodeInstanceExchange::kGeneratedChoreName = "Exchange-generated chore";

void DlgStopController(PlaybackController* c, bool markTimeSet) {
    if (!c || (c->mFlags & PlaybackController::eCompleted)) return;
    if (markTimeSet) c->mFlags |= PlaybackController::eTimeSet;
    c->Stop();
    c->DoPlaybackEnd();
    c->DoPlaybackCompleted();
}

void DlgPauseController(PlaybackController* c) {
    if (c) c->Pause();
}

void DlgResumeController(PlaybackController* c) {
    if (c && (c->mFlags & PlaybackController::ePaused)) c->Play();
}

namespace {

// The manager's current-instance id names this dialog while its chore is
// instanced, and is set back whatever happens.
struct CurrentChoreInstance {
    explicit CurrentChoreInstance(int id) { if (DlgManager* m = DlgManager::GetManager()) m->mCurChoreInstanceID = id; }
    ~CurrentChoreInstance() {
        if (DlgManager* m = DlgManager::GetManager()) m->mCurChoreInstanceID = UID::Generator::UninitUID();
    }
};

}  // namespace

int DlgNodeInstanceExchange::Update() {
    if (!GetDlgNode() || IsNodeVisible()) VisitSelfOnce();
    ProcessStopRequest();
    if (mState == eReleased) return mState;
    if (mMode == eModeEvaluate) return mState = eDone;
    if (mMode == eModeTextRender) {
        if (mState == eNew) CountExecution();
        return mState = eDone;
    }
    if (mState == eNew) {
        CountExecution();
        mState = eDone;
        auto* node = GetDlgNodeAs<DlgNodeExchange>();
        if (!node) return mState;
        if (Chore* chore = node->mhChore.GetObject()) {
            CurrentChoreInstance current(GetID());
            mpController = new PlaybackController();
            chore->CreateInstance(DlgConstants::kDlgChorePriority, &DlgNodeExchange::GetAgentRemap(),
                                  mpController.get());
        } else {
            Handle<Chore> built = BuildChore();
            if (Chore* generated = built.GetObject()) {
                CurrentChoreInstance current(GetID());
                mpController = new PlaybackController();
                mpController->mFlags |= 0x1000000;
                mpController->AddObjData<Chore>(generated, Symbol(kGeneratedChoreName));
                generated->CreateInstance(DlgConstants::kDlgChorePriority, nullptr, mpController.get());
                // The name's text (none when the engine does not know it),
                // never its hash.
                ConsoleMessage(0) << "Generating temp chore for Dialog Exchange Node \"" << mhDlg.GetObjectName()
                                  << ": " << node->mName.GetToolString() << "\"\n";
            }
        }
        if (!mpController) return mState;
        mpController->mFlags &= ~PlaybackController::eLooping;
        mpController->Play();
        return mState = eRunning;
    }
    if (mState == eRunning) {
        if (mpController && (mpController->mFlags & PlaybackController::eCompleted)) {
            StopActivity();
            mState = eDone;
        }
    }
    return mState;
}

void DlgNodeInstanceExchange::Pause() { DlgPauseController(mpController.get()); }

void DlgNodeInstanceExchange::Resume() { DlgResumeController(mpController.get()); }

void DlgNodeInstanceExchange::StopActivity() {
    if (!mpController) return;
    DlgStopController(mpController.get(), true);
    if (Chore* generated = mpController->GetObjData<Chore>(Symbol(kGeneratedChoreName), false))
        generated->SetHandle(HandleBase());
    mpController = nullptr;
}

Handle<Chore> DlgNodeInstanceExchange::BuildChore() {
    auto* node = GetDlgNodeAs<DlgNodeExchange>();
    if (!node) return Handle<Chore>();
    DCArray<int> ids;
    if (node->GetEntryIDs(DlgNodeExchange::eLine, ids) == 0) return Handle<Chore>();
    auto* chore = new Chore();
    chore->SetLength(100.0f);
    for (int id : ids)
        if (DlgLine* line = node->GetLine(id))
            GetDlgExecutionServices().GameIsActionLineActor(DlgLinePrefix(line->mLangResProxy));
    // Nothing was added: the built chore is silent (its length comes out 0).
    chore->SetLength(-1.0f);
    Handle<Chore> handle(chore, String(), true);
    chore->SetHandle(handle);
    return handle;
}
