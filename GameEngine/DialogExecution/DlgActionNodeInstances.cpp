// The simple node kinds at run time.
#include "DialogExecution/DlgActionNodeInstances.h"

#include "DialogExecution/DlgExecutionServices.h"
#include "DialogExecution/DlgManager.h"
#include "DialogExecution/DlgNodeInstanceExchange.h"
#include "Animation/ChoreInst.h"
#include "Foundation/ConsoleBase.h"
#include "DialogExecution/DlgNodeInstanceChoices.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"

int DlgNodeInstanceCounting::Update() {
    VisitSelfOnce();
    if ((mMode == eModeRun || mMode == eModeTextRender) && mState == eNew) CountExecution();
    return mState = eDone;
}

int DlgNodeInstanceExit::Update() {
    VisitSelfOnce();
    if (mMode == eModeEvaluate) return mState = eRunning;
    if (mMode == eModeTextRender) {
        if (mState == eNew) CountExecution();
        return mState = eDone;
    }
    if (mState != eNew) return mState;
    CountExecution();
    PostExitEvent(DlgEvent::msDefExitPri);
    return mState = eRunning;
}

int DlgNodeInstanceGated::Update() {
    if (!GetDlgNode() || IsNodeVisible()) VisitSelfOnce();
    ProcessStopRequest();
    if (mState == eReleased) return mState;
    if (mMode == eModeEvaluate) return mState = eDone;
    if (mMode == eModeTextRender) {
        if (mState == eNew) CountExecution();
        return mState = eDone;
    }
    return RunUpdate();
}

namespace {

struct CurrentChoreInstance {
    explicit CurrentChoreInstance(int id) { if (DlgManager* m = DlgManager::GetManager()) m->mCurChoreInstanceID = id; }
    ~CurrentChoreInstance() {
        if (DlgManager* m = DlgManager::GetManager()) m->mCurChoreInstanceID = UID::Generator::UninitUID();
    }
};

}  // namespace

int DlgNodeInstanceChore::RunUpdate() {
    if (mState == eNew) {
        CountExecution();
        mState = eDone;
        auto* node = GetDlgNodeAs<DlgNodeChore>();
        Chore* chore = node ? node->mChore.GetObject() : nullptr;
        if (!chore) return mState;
        // Bit value 2 of the chore's flags: it fades in.
        const float fade = (chore->mFlags.mFlags & 0x2) ? Chore::GetChoreFadeTime() : 0.0f;
        {
            CurrentChoreInstance current(GetID());
            mpController = new PlaybackController();
            chore->CreateInstance(node->mPriority, nullptr, mpController.get());
        }
        if (node->mLooping) mpController->mFlags |= PlaybackController::eLooping;
        else mpController->mFlags &= ~PlaybackController::eLooping;
        if (fade > 0.0f) mpController->FadeIn(fade, PlaybackController::eFadeLinear);
        else mpController->Play();
        return mState = eRunning;
    }
    if (mState == eRunning && mpController && (mpController->mFlags & PlaybackController::eCompleted)) {
        StopActivity();
        mState = eDone;
    }
    return mState;
}

void DlgNodeInstanceChore::Pause() { DlgPauseController(mpController.get()); }

void DlgNodeInstanceChore::Resume() { DlgResumeController(mpController.get()); }

void DlgNodeInstanceChore::StopActivity() {
    if (!mpController) return;
    DlgStopController(mpController.get(), false);
    mpController = nullptr;
}

int DlgNodeInstanceIdle::RunUpdate() {
    if (mState == eNew) {
        CountExecution();
        if (auto* node = GetDlgNodeAs<DlgNodeIdle>()) {
            Symbol group = node->GetIdleGroup();
            if (group == Symbol()) group = GetUniqueContextSymbol();
            const int style = node->mOverrideOptionStyle == DlgNodeIdle::eOverride ? node->mTransitionStyleOverride : 1;
            const float time = node->mOverrideOptionTime == DlgNodeIdle::eOverride ? node->mTransitionTimeOverride : -1.0f;
            if (!GetDlgExecutionServices().PlayIdle(group, node->mIdleSlot, node->mhIdle, style, time))
                ConsoleMessage(0) << "Warning, Idle Node Instance unable to find idle group.  Not initiating idle...\n";
        }
    }
    return mState = eDone;
}

int DlgNodeInstanceLogic::RunUpdate() {
    if (mState != eNew) return mState;
    CountExecution();
    mState = eDone;
    if (auto* node = GetDlgNodeAs<DlgNodeLogic>()) {
        DlgExecutionServices& s = GetDlgExecutionServices();
        if (void* rule = node->mRule.Get(false)) {
            if (s.RuleTestConditions(rule)) s.RulePerformActions(rule);
            else s.RulePerformElse(rule);
        }
    }
    return mState;
}

int DlgNodeInstanceScript::RunUpdate() {
    if (mState == eNew) {
        CountExecution();
        auto* node = GetDlgNodeAs<DlgNodeScript>();
        if (!node) return mState = eDone;
        if (!mpThread && !node->mScriptText.empty()) {
            if (node->mbExecuteOnInstanceRetire) AddPostExitScript(node->mScriptText);
            else mpThread = ScriptManager::CreateThread(node->mScriptText);
        }
        if (!node->mbBlocking) return mState = eDone;
        mState = eRunning;
    }
    if (mState == eRunning) {
        // Only a thread that yielded and runs on in the next pass holds the
        // node; one that sleeps lets the dialog go on.
        const int type = mpThread ? mpThread->GetType() : ScriptObject::kScriptObjectDead;
        if (type == ScriptObject::kScriptObjectExecuting) return mState;
        mpThread = nullptr;
        mState = eDone;
    }
    return mState;
}

DlgNodeInstanceWait::DlgNodeInstanceWait(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstanceGated(context, dlg, node), DlgConditionSetInstance(dynamic_cast<DlgNodeWait*>(node)) {}

int DlgNodeInstanceWait::RunUpdate() {
    if (mState == eNew) {
        CountExecution();
        mState = eRunning;
    }
    if (mState == eRunning && EvaluateConditions(this)) mState = eDone;
    return mState;
}

int DlgNodeInstanceCancelChoices::RunUpdate() {
    if (mState != eNew) return mState;
    CountExecution();
    if (GetDlgNode()) DlgNodeInstanceChoices::ClearAllInstChoices(this);
    return mState = eDone;
}
