// An item's run: visibility, its exchange as a chore or timed text, scripts
// and rules in their fixed order, and the advance by playback mode.
#include "ClassicDialog/DialogItemInstance.h"

#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUI.h"
#include "Animation/ChoreInst.h"
#include "Containers/DCArray.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Random.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/PropertySet.h"

const char* const DialogItemInstance::mShufflePlayedKeyPrefix = "sp_";

using Mode = DialogItem::EnumPlaybackMode;

DialogItemInstance::DialogItemInstance(DialogItem* item, const String& propsName, int instanceID, int priority)
    : DialogBaseInstance(item, propsName, instanceID, priority) {
    CheckForFirstTime();
}

DialogItemInstance::~DialogItemInstance() { ReleaseExchangeController(true); }

void DialogItemInstance::ReleaseExchangeController(bool endIt) {
    Ptr<PlaybackController> c = mExchangeController;
    mExchangeController = nullptr;
    if (!c) return;
    c->mPlaybackEndCallbacks.RemoveCallback(this, &DialogItemInstance::ExchangeControllerEnded);
    if (endIt && c->IsActive()) {
        c->DoPlaybackEnd();
        c->DoPlaybackCompleted();
    }
}

bool DialogItemInstance::GetBool(const char* key, bool fallback) {
    bool v = fallback;
    if (PropertySet* p = GetProps()) p->GetKeyValue(Symbol(key), v, PropertySet::eSearchParents);
    return v;
}

DialogExchange* DialogItemInstance::CurrentExchange() {
    const int cur = GetCurrentExchangeIndex();
    return cur >= 0 ? mpElem->GetExchangeAt(cur) : nullptr;
}

void DialogItemInstance::Run() {
    DialogManager& m = DialogManager::msDialogManager;
    mbRan = (m.GetBehaviorFlags() & DialogManager::eBCItemExecute) != 0;
    mbExchangeStarted = false;
    if (!IsVisible()) {
        SetGameExecutionComplete(true);
        return;
    }
    mbRan = true;
    DialogUI::msDialogUI.DoItemBeginCallback(mInstanceID);
    if (DialogInstance* owner = m.GetDialogInstance(mInstanceID)) owner->SetShowSubtitles(mpElem->mbSpoken);
    RunBackgroundChore();
    RunScript(mpElem->mEnterScript);
    if (GetCurrentExchangeIndex() < 0) {
        SetGameExecutionComplete(true);
        return;
    }
    mbExchangeStarted = true;
    DialogUI::msDialogUI.DoExchangeBeginCallback(mInstanceID);
    DialogExchange* exchange = CurrentExchange();
    if (!exchange) {
        SetGameExecutionComplete(true);
        return;
    }
    if (PropertySet* p = GetProps()) {
        DCArray<unsigned long> used;
        p->GetKeyValue(Symbol(DialogItem::UsedExchangeIDsKey), used, PropertySet::eSearchParents);
        bool seen = false;
        for (int i = 0; i < used.GetSize(); ++i) seen = seen || used[i] == exchange->mUID;
        if (!seen) {
            used.Push_Back(exchange->mUID);
            p->SetKeyValue(Symbol(DialogItem::UsedExchangeIDsKey), used);
        } else {
            m.DoExchangeRepeatedCallback(exchange->mUID);
        }
    }
    RunScript(exchange->mEnterScript);
    if (Chore* chore = exchange->mhChore ? exchange->mhChore.GetObject() : nullptr) {
        m.SetChoreCreationInstanceID(mInstanceID);
        Ptr<PlaybackController> c = new PlaybackController();
        chore->CreateInstance(DialogManager::kDialogChorePriority, &m.GetChoreAgentRemap(), c.get());
        c->mPlaybackEndCallbacks.AddCallback(this, &DialogItemInstance::ExchangeControllerEnded);
        c->mFlags &= ~PlaybackController::eLooping;
        mExchangeController = c;
        c->Play();
        m.SetChoreCreationInstanceID(-1);
    } else {
        DialogUI::DisplayTempSpokenText(mInstanceID, exchange);
        ReleaseExchangeController(false);
        if (*TimedText::GetFlags() & TimedText::eCreateChores) {
            DialogResource* res = mpElem->mpResource;
            ConsoleMessage(0) << "Dialog Exchange \"" << (res ? res->mObjectName : String()) << ":" << mpElem->mName
                              << " has no chore!\nThis will cause odd side effects outside of the Tool!\n";
        }
    }
}

void DialogItemInstance::PeriodicUpdate() {
    if (mbAdvanceLineRequested) {
        if (Subtitle* s = Subtitle::ActiveSubtitleByDialogInstanceID(mInstanceID)) s->AdvanceToEnd();
        mbAdvanceLineRequested = false;
    }
    if (mbGameExecutionComplete && !mbFinished) Exit();
}

void DialogItemInstance::Exit() {
    Handle<Chore> bgChore;
    DialogInstance* owner = nullptr;
    StopBackgroundChoreStage1(bgChore, owner);
    if (!mbRan) {
        StopBackgroundChoreStage2(bgChore, owner);
        mbFinished = true;
        return;
    }
    ClassicDialogServices& s = GetClassicDialogServices();
    String exchangeLink;
    if (DialogExchange* exchange = CurrentExchange()) {
        if (exchange->mFlags.Test(DialogBase::eHasRule))
            if (void* rule = exchange->GetRuleIfAny()) s.RulePerformActions(rule);
        RunScript(exchange->mExitScript);
        exchangeLink = exchange->mBranchLink;
        mExchangeExitTrigger = exchange->mExitTrigger;
    }
    if (exchangeLink.empty()) {
        if (!mpElem->mBranchLink.empty()) mJumpBranch = mpElem->mBranchLink;
    } else {
        mJumpBranch = exchangeLink;
        if (!mpElem->mBranchLink.empty())
            ConsoleMessage(0, "Dialog System") << "Warning, item " << mpElem->mName << " has branch jump for both item ("
                                               << mpElem->mBranchLink << ") and exchange (" << exchangeLink
                                               << "), using exchange\n";
    }
    AdvanceToNextExchange();
    if (mpElem->mFlags.Test(DialogBase::eHasRule))
        if (void* rule = mpElem->GetRuleIfAny()) s.RulePerformActions(rule);
    mbFinished = true;
    RunScript(mpElem->mExitScript);
    DialogUI::msDialogUI.DoItemEndCallback(mInstanceID);
    StopBackgroundChoreStage2(bgChore, owner);
}

bool DialogItemInstance::IsFinished(String& jump) const {
    if (!mbFinished) return false;
    jump = mJumpBranch;
    return true;
}

void DialogItemInstance::SetGameExecutionComplete(bool complete) {
    mbGameExecutionComplete = complete;
    if (!complete) return;
    // Reached from controllers and timed texts, outside the manager's walk:
    // what the end callback asks for waits until this returns.
    DialogManager::BusyScope busy;
    ReleaseExchangeController(false);
    if (mbExchangeStarted) {
        mbExchangeStarted = false;
        DialogUI::msDialogUI.DoExchangeEndCallback(mInstanceID);
    }
}

bool DialogItemInstance::IsVisible() {
    bool visible = GetBool(DialogItem::VisibleKey, false);
    bool exchangeOK = true;
    if (!mpElem->mExchanges.IsEmpty()) exchangeOK = EnsureCurrentExchangeVisible();
    bool result = visible && exchangeOK && mpElem->TestDependentVisBranch();
    if (mpElem->mFlags.Test(DialogBase::eHasRule))
        if (void* rule = mpElem->GetRuleIfAny()) result = CheckRuleConditions(rule) && result;
    return result;
}

int DialogItemInstance::GetCurrentExchangeIndex() {
    if (mpElem->mExchanges.IsEmpty()) return -1;
    int cur = 0;
    if (PropertySet* p = GetProps()) p->GetKeyValue(Symbol(DialogItem::CurrentExchangeKey), cur, PropertySet::eSearchParents);
    return cur;
}

void DialogItemInstance::SetCurrentExchangeIndex(int index) {
    if (PropertySet* p = GetProps()) p->SetKeyValue(Symbol(DialogItem::CurrentExchangeKey), index);
}

void DialogItemInstance::SetVisible(bool visible) {
    if (PropertySet* p = GetProps()) p->SetKeyValue(Symbol(DialogItem::VisibleKey), visible);
}

bool DialogItemInstance::ExchangeVisible(int index) const {
    DialogExchange* e = mpElem->GetExchangeAt(index);
    return e && e->IsInstanceVisible();
}

bool DialogItemInstance::EnsureCurrentExchangeVisible() {
    const int n = mpElem->mExchanges.size();
    const int cur = GetCurrentExchangeIndex();
    if (n == 0 || cur < 0 || cur >= n) return false;
    if (ExchangeVisible(cur)) return true;
    return AdvanceToNextExchange();
}

int DialogItemInstance::GetNumVisibleExchanges() const {
    int v = 0;
    for (int i = 0; i < mpElem->mExchanges.size(); ++i) v += ExchangeVisible(i);
    return v;
}

String DialogItemInstance::GenerateShufflePlayedKey(int index) const {
    return String(mShufflePlayedKeyPrefix) + String::Format("%d", index);
}

void DialogItemInstance::SetExchangeShufflePlayed(int index, bool played) {
    if (PropertySet* p = GetProps()) p->SetKeyValue(Symbol(GenerateShufflePlayedKey(index)), played);
}

bool DialogItemInstance::ExchangeHasBeenShufflePlayed(int index) { return GetBool(GenerateShufflePlayedKey(index).c_str(), false); }

void DialogItemInstance::FindFreeExchangeIndices(int first, int last, std::vector<int>& out) {
    out.clear();
    for (int i = first; i <= last; ++i)
        if (!ExchangeHasBeenShufflePlayed(i)) out.push_back(i);
}

// A random unplayed index of first..last made current and marked played; false when none is left.
bool DialogItemInstance::RandomUnplayed(int first, int last, int& chosen) {
    std::vector<int> free;
    FindFreeExchangeIndices(first, last, free);
    if (free.empty()) return false;
    chosen = free[(size_t)Random::RandomInt(0, (int)free.size() - 1)];
    SetCurrentExchangeIndex(chosen);
    SetExchangeShufflePlayed(chosen, true);
    return true;
}

bool DialogItemInstance::AdvanceToNextExchange() {
    const int n = mpElem->mExchanges.size();
    if (n == 0) return false;
    const int cur = GetCurrentExchangeIndex();
    auto missing = [this](int i) {
        if (mpElem->GetExchangeAt(i)) return false;
        ConsoleMessage(0, "Dialog System")
            << "Warning, error retrieving exchange ptr in DialogItemInstance::AdvanceToNextExchange\n";
        return true;
    };
    const int mode = mpElem->mPlaybackMode.mVal;
    switch (mode) {
    case Mode::eSequentialLooping:
        for (int k = 1; k <= n; ++k) {
            const int i = ((cur + k) % n + n) % n;
            if (missing(i)) return false;
            if (ExchangeVisible(i)) {
                SetCurrentExchangeIndex(i);
                return true;
            }
        }
        return false;
    case Mode::eSequentialRepeatFinal:
    case Mode::eSequentialDieOff:
        for (int i = cur + 1; i < n; ++i) {
            if (missing(i)) return false;
            SetCurrentExchangeIndex(i);
            if (ExchangeVisible(i)) return true;
        }
        if (mode == Mode::eSequentialDieOff) SetVisible(false);
        return false;
    case Mode::eShuffleRepeatAll: {
        if (GetNumVisibleExchanges() == 0) return false;
        // Each pass either plays an unplayed index or starts a new cycle, so
        // 2n + 1 passes cover a whole cycle even with hidden exchanges.
        for (int guard = 0; guard <= 2 * n + 1; ++guard) {
            int chosen = 0;
            if (!RandomUnplayed(0, n - 1, chosen)) {
                ResetShufflePlayedState(cur);
                if (ExchangeVisible(GetCurrentExchangeIndex())) return true;
                continue;
            }
            if (missing(chosen)) return false;
            if (ExchangeVisible(chosen)) return true;
        }
        return false;
    }
    case Mode::eShuffleRepeatFinal: {
        if (n == 1 || cur == n - 1) {
            SetCurrentExchangeIndex(n - 1);
            SetExchangeShufflePlayed(n - 1, true);
            return ExchangeVisible(n - 1);
        }
        if (GetNumVisibleExchanges() == 0) return false;
        for (;;) {
            int chosen = 0;
            if (!RandomUnplayed(0, n - 2, chosen)) {
                SetCurrentExchangeIndex(n - 1);
                SetExchangeShufflePlayed(n - 1, true);
                return ExchangeVisible(n - 1);
            }
            if (missing(chosen)) return false;
            if (ExchangeVisible(chosen)) return true;
        }
    }
    case Mode::eShuffleDieOff:
        for (;;) {
            int chosen = 0;
            if (!RandomUnplayed(0, n - 1, chosen)) {
                SetVisible(false);
                return false;
            }
            if (missing(chosen)) return false;
            if (ExchangeVisible(chosen)) return true;
        }
    default:
        // first_then_shuffle_repeat_remaining: the current exchange stays.
        return false;
    }
}

void DialogItemInstance::ResetShufflePlayedState(int avoid) {
    const int mode = mpElem->mPlaybackMode.mVal;
    const int n = mpElem->mExchanges.size();
    if (mode < Mode::eShuffleRepeatAll || mode > Mode::eShuffleDieOff || n == 0) return;
    const int v = GetNumVisibleExchanges();
    if (v == 0) return;
    for (int i = 0; i < n; ++i) SetExchangeShufflePlayed(i, false);
    std::vector<int> candidates;
    int chosen = n - 1;
    if (mode == Mode::eShuffleRepeatFinal) {
        for (int i = 0; i < n - 1; ++i)
            if (ExchangeVisible(i)) candidates.push_back(i);
    } else if (v == 1) {
        for (int i = 0; i < n; ++i) candidates.push_back(i);
    } else {
        for (int i = 0; i < n; ++i)
            if (i != avoid && ExchangeVisible(i)) candidates.push_back(i);
    }
    if (!candidates.empty()) chosen = candidates[(size_t)Random::RandomInt(0, (int)candidates.size() - 1)];
    SetCurrentExchangeIndex(chosen);
    SetExchangeShufflePlayed(chosen, true);
}

void DialogItemInstance::ResetExchangeState() {
    if (mpElem->mExchanges.IsEmpty()) return;
    SetCurrentExchangeIndex(0);
    ResetShufflePlayedState(-1);
    SetVisible(true);
}

void DialogItemInstance::CheckForFirstTime() {
    if (PropsExist()) return;
    ResetShufflePlayedState(-1);
    SetVisible(true);
}

Handle<Q5Texture> DialogItemInstance::GetItemTexture() {
    Handle<Q5Texture> tex = mpElem->mhTexture;
    const int cur = GetCurrentExchangeIndex();
    if (DialogExchange* e = cur >= 0 ? mpElem->GetExchangeAt(cur) : nullptr; e && e->mhTexture) tex = e->mhTexture;
    return tex;
}

String DialogItemInstance::GetFirstLineText() {
    if (mpElem->mExchanges.IsEmpty() || !EnsureCurrentExchangeVisible()) return String();
    DialogExchange* e = CurrentExchange();
    DialogLine* line = e ? e->GetLineAt(0) : nullptr;
    return line ? line->mLangResProxy.GetText(true) : String();
}

String DialogItemInstance::GetItemInGameDisplayText() {
    if (!mpElem->mExchanges.IsEmpty() && EnsureCurrentExchangeVisible())
        if (DialogExchange* e = CurrentExchange())
            if (e->GetNumLines() > 0 ||
                (DialogManager::msDialogManager.GetBehaviorFlags() & DialogManager::eDispTextForEmptyExchanges)) {
                String text = e->mDispTextProxy.GetText(true);
                if (!text.empty()) return text;
            }
    return mpElem->mDispTextProxy.GetText(true);
}
