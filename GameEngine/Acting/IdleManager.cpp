// Idle groups, slots and their transitions, and the slot defaults kept in the
// preferences (instance value, else the slot's, else the built-in one).
#include "Acting/IdleManager.h"

#include <algorithm>
#include <cmath>

#include "Acting/Acting.h"
#include "Animation/ChoreInst.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

using namespace IdleConstants;

const char* const IdleManager::msKeyIdleDefaultSlotDlgBackground = "Idle Defaults: Background Slot";
const char* const IdleManager::msKeyIdleDefaultSlotDlgSlot[10] = {
    "Idle Defaults: Idle Slot 1", "Idle Defaults: Idle Slot 2", "Idle Defaults: Idle Slot 3",
    "Idle Defaults: Idle Slot 4", "Idle Defaults: Idle Slot 5", "Idle Defaults: Idle Slot 6",
    "Idle Defaults: Idle Slot 7", "Idle Defaults: Idle Slot 8", "Idle Defaults: Idle Slot 9",
    "Idle Defaults: Idle Slot 10",
};

static bool IsUnspecifiedTime(float t) { return t >= -1.000001f && t <= -0.999999f; }
static bool IsZeroTime(float t) { return t >= -1e-6f && t <= 1e-6f; }
static PlaybackController::FadeStyleT FadeStyleOf(int style) {
    return style == eStyleLinear ? PlaybackController::eFadeLinear : PlaybackController::eFadeEased;
}

// ---- Settings and defaults

static MetaOpResult SettingsSerialize(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* ctx,
                                      void* pUserData) {
    auto* s = static_cast<IdleTransitionSettings*>(pObj);
    s->mTransitionStyleDummy = s->mTransitionStyle;
    const MetaOpResult r = Meta::MetaOperation_Serialize(pObj, pDesc, ctx, pUserData);
    s->mTransitionStyle = s->mTransitionStyleDummy;
    return r;
}

static MetaOpResult Succeed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

// The state is the style's (as an int) and the time's, not the stale carrier's.
static MetaOpResult SettingsObjectState(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                        void* pUserData) {
    auto* s = static_cast<IdleTransitionSettings*>(pObj);
    const MetaOpResult style =
        PerformMetaOperation(&s->mTransitionStyle, MetaClassDescription_Typed<int>::GetMetaClassDescription(), nullptr,
                             eMetaOpObjectState, &Meta::MetaOperation_ObjectState, pUserData);
    const MetaOpResult time =
        PerformMetaOperation(&s->mTransitionTime, MetaClassDescription_Typed<float>::GetMetaClassDescription(),
                             nullptr, eMetaOpObjectState, &Meta::MetaOperation_ObjectState, pUserData);
    return style == eMetaOp_Fail || time == eMetaOp_Fail ? eMetaOp_Fail : eMetaOp_Succeed;
}

void IdleTransitionSettings::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, IdleTransitionSettings, mTransitionTime);
    META_MEMBER(pDesc, IdleTransitionSettings, mTransitionStyleDummy);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SettingsSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &SettingsObjectState);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPropertyBrowser, &Succeed);
}

void IdleSlotDefaults::SetToUninit() {
    for (IdleTransitionSettings* s : {&mTransitionInDefault, &mTransitionDefault, &mTransitionOutDefault}) {
        s->mTransitionStyle = eStyleUnspecified;
        s->mTransitionStyleDummy = eStyleUnspecified;
        s->mTransitionTime = kTransitionTimeUnspecified;
    }
    mBasePriority = kPriorityUnspecified;
}

bool IdleSlotDefaults::operator==(const IdleSlotDefaults& o) const {
    return mTransitionInDefault == o.mTransitionInDefault && mTransitionDefault == o.mTransitionDefault &&
           mTransitionOutDefault == o.mTransitionOutDefault && mBasePriority == o.mBasePriority &&
           mSlotFriendlyName == o.mSlotFriendlyName;
}

IdleSlotDefaults* IdleSlotDefaults::FindDefaults(SlotT slot) {
    PropertySet* prefs = Acting::LoadedPreferences();
    if (!prefs) return nullptr;
    const char* key = slot == eSlotBackground                      ? IdleManager::msKeyIdleDefaultSlotDlgBackground
                      : slot >= eSlotIdle1 && slot <= eSlotIdle10 ? IdleManager::msKeyIdleDefaultSlotDlgSlot[slot - 2]
                                                                   : nullptr;
    return key ? prefs->GetKeyValuePtr<IdleSlotDefaults>(Symbol(key), PropertySet::eSearchParents) : nullptr;
}

void IdleSlotDefaults::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, IdleSlotDefaults, mTransitionInDefault);
    META_MEMBER(pDesc, IdleSlotDefaults, mTransitionDefault);
    META_MEMBER(pDesc, IdleSlotDefaults, mTransitionOutDefault);
    META_MEMBER(pDesc, IdleSlotDefaults, mBasePriority);
    META_MEMBER(pDesc, IdleSlotDefaults, mSlotFriendlyName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptLock, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, &Succeed);
}

// ---- Instance

IdleInstance::IdleInstance(SlotT slot) : mSlot(slot) {
    mSettings.SetToUninit();
    mNextPriority = GetDefaultBasePriority();
}

IdleInstance::~IdleInstance() { Clear(); }

// Instance value, else the slot's from the preferences, else the built-in one.
template <class T, class Pick>
static T Resolve(const IdleSlotDefaults& own, const IdleSlotDefaults* slot, Pick pick, bool (*unspecified)(T),
                 T builtIn) {
    if (!unspecified(pick(own))) return pick(own);
    if (slot && !unspecified(pick(*slot))) return pick(*slot);
    return builtIn;
}
static bool StyleUnspecified(int s) { return s == eStyleUnspecified; }
static bool TimeUnspecified(float t) { return t == kTransitionTimeUnspecified; }
static bool PriorityUnspecified(int p) { return p == kPriorityUnspecified; }

TransitionStyleT IdleInstance::GetDefaultTransitionInStyle() const {
    return Resolve<int>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mTransitionInDefault.mTransitionStyle; },
                        &StyleUnspecified, eStyleEase);
}
TransitionStyleT IdleInstance::GetDefaultTransitionStyle() const {
    return Resolve<int>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mTransitionDefault.mTransitionStyle; },
                        &StyleUnspecified, eStyleEase);
}
TransitionStyleT IdleInstance::GetDefaultTransitionOutStyle() const {
    return Resolve<int>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mTransitionOutDefault.mTransitionStyle; },
                        &StyleUnspecified, eStyleEase);
}
float IdleInstance::GetDefaultTransitionInTime() const {
    return Resolve<float>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mTransitionInDefault.mTransitionTime; },
                          &TimeUnspecified, 0.25f);
}
float IdleInstance::GetDefaultTransitionTime() const {
    return Resolve<float>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mTransitionDefault.mTransitionTime; },
                          &TimeUnspecified, 0.25f);
}
float IdleInstance::GetDefaultTransitionOutTime() const {
    return Resolve<float>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mTransitionOutDefault.mTransitionTime; },
                          &TimeUnspecified, 0.25f);
}
int IdleInstance::GetDefaultBasePriority() const {
    return Resolve<int>(mSettings, GetSlotDefaults(), [](const IdleSlotDefaults& d) { return d.mBasePriority; },
                        &PriorityUnspecified, 100);
}

bool IdleInstance::IsPlaying() const { return mpCurrent || !mIncoming.empty() || !mOutgoing.empty(); }

void IdleInstance::RemoveCallbacksFrom(PlaybackController* c) {
    if (c) c->mFadeCompleteCallbacks.RemoveCallbacks(this);
}

void IdleInstance::StopIncomingCallbacks() {
    for (auto& c : mIncoming) RemoveCallbacksFrom(c);
}

void IdleInstance::EndController(PlaybackController* c) {
    if (!c) return;
    c->Stop();
    c->DoPlaybackEnd();
    c->DoPlaybackCompleted();
}

Ptr<PlaybackController> IdleInstance::StartChore(Chore* chore) {
    Ptr<PlaybackController> c = new PlaybackController();
    chore->CreateInstance(mNextPriority++, nullptr, c);
    return c;
}

void IdleInstance::Play(const Handle<Chore>& choreHandle, TransitionStyleT style, float time) {
    Chore* chore = choreHandle.IsEmpty() ? nullptr : choreHandle.GetObject();
    if (!chore) {
        Stop(style, time);
        return;
    }
    const bool playing = IsPlaying();
    if (style == eStyleUnspecified) style = playing ? GetDefaultTransitionStyle() : GetDefaultTransitionInStyle();
    if (IsZeroTime(time)) style = eStyleImmediate;
    if (IsUnspecifiedTime(time)) time = playing ? GetDefaultTransitionTime() : GetDefaultTransitionInTime();
    StopIncomingCallbacks();
    if (style < eStyleUnspecified || style > eStyleEase) return;
    Ptr<PlaybackController> c = StartChore(chore);
    if (style == eStyleUnspecified || style == eStyleImmediate) {
        c->Play();
        c->mFlags |= PlaybackController::eLooping;
        TransitionInComplete(c);
        return;
    }
    mIncoming.push_back(c);
    c->mFadeCompleteCallbacks.AddCallback(this, &IdleInstance::TransitionInComplete);
    c->FadeIn(time, FadeStyleOf(style));
    c->mFlags |= PlaybackController::eLooping;
}

void IdleInstance::TransitionInComplete(PlaybackController* controller) {
    Ptr<PlaybackController> keep = controller;
    RemoveCallbacksFrom(controller);
    if (mpCurrent && mpCurrent != controller) EndController(mpCurrent);
    const std::vector<Ptr<PlaybackController>> incoming = std::move(mIncoming);
    mIncoming.clear();
    for (auto& c : incoming)
        if (c != controller) {
            RemoveCallbacksFrom(c);
            EndController(c);
        }
    mpCurrent = controller;
    const int base = GetDefaultBasePriority();
    if (controller) controller->SetPriority(base);
    mNextPriority = base + 1;
}

void IdleInstance::Stop(TransitionStyleT style, float time) {
    if (style == eStyleUnspecified) style = GetDefaultTransitionOutStyle();
    bool now = false;
    if (style == eStyleImmediate) {
        StopIncomingCallbacks();
        now = true;
    } else {
        if (IsUnspecifiedTime(time)) time = GetDefaultTransitionOutTime();
        StopIncomingCallbacks();
        if (IsZeroTime(time) || time < 0.0f) now = true;
    }
    if (!now) {
        if (style != eStyleLinear && style != eStyleEase) return;
        if (mpCurrent) mIncoming.push_back(mpCurrent);
        mpCurrent = nullptr;
        for (auto& c : mIncoming) {
            // One not heard yet has nothing to fade and no fade would report
            // its end: it stops now, as an immediate stop ends it.
            if (!(c->mCachedContribution > 0.0f)) {
                EndController(c);
                continue;
            }
            c->FadeOut(time, FadeStyleOf(style));
            c->mFadeCompleteCallbacks.AddCallback(this, &IdleInstance::TransitionOutComplete);
            mOutgoing.push_back(c);
        }
        mIncoming.clear();
        return;
    }
    Ptr<PlaybackController> current = std::move(mpCurrent);
    mpCurrent = nullptr;
    EndController(current);
    const std::vector<Ptr<PlaybackController>> incoming = std::move(mIncoming);
    mIncoming.clear();
    for (auto& c : incoming) EndController(c);
}

void IdleInstance::TransitionOutComplete(PlaybackController* controller) {
    RemoveCallbacksFrom(controller);
    auto it = std::find(mOutgoing.begin(), mOutgoing.end(), Ptr<PlaybackController>(controller));
    if (it != mOutgoing.end()) mOutgoing.erase(it);
}

void IdleInstance::Clear() {
    Ptr<PlaybackController> current = std::move(mpCurrent);
    mpCurrent = nullptr;
    RemoveCallbacksFrom(current);
    EndController(current);
    const auto outgoing = std::move(mOutgoing);
    mOutgoing.clear();
    for (auto& c : outgoing) {
        RemoveCallbacksFrom(c);
        EndController(c);
    }
    const auto incoming = std::move(mIncoming);
    mIncoming.clear();
    for (auto& c : incoming) {
        RemoveCallbacksFrom(c);
        EndController(c);
    }
}

// ---- Group

IdleInstance* IdleGroup::FindIdleInstance(SlotT slot) const {
    auto it = mInstances.find(slot);
    return it == mInstances.end() ? nullptr : it->second.get();
}

IdleInstance* IdleGroup::CreateIdleInstance(SlotT slot) {
    if (mInstances.count(slot)) return nullptr;
    return (mInstances[slot] = std::make_unique<IdleInstance>(slot)).get();
}

IdleInstance* IdleGroup::GetIdleInstance(SlotT slot) {
    if (IdleInstance* i = FindIdleInstance(slot)) return i;
    return CreateIdleInstance(slot);
}

bool IdleGroup::RemoveIdleInstance(SlotT slot) { return mInstances.erase(slot) > 0; }

int IdleGroup::GetNumPlayingIdleInstances() const {
    int n = 0;
    for (const auto& [slot, i] : mInstances) n += i->IsPlaying() ? 1 : 0;
    return n;
}

void IdleGroup::StopAllIdles(TransitionStyleT style, float time) {
    for (auto& [slot, i] : mInstances) i->Stop(style, time);
}

// ---- Manager

IdleManager& IdleManager::Get() {
    static IdleManager sManager;
    return sManager;
}

IdleManager& IdleManager::msIdleManager = IdleManager::Get();

IdleGroup* IdleManager::FindIdleGroup(const Symbol& group) const {
    auto it = mGroups.find(group);
    return it == mGroups.end() ? nullptr : it->second.get();
}

IdleGroup* IdleManager::CreateIdleGroup(const Symbol& group) {
    if (mGroups.count(group)) return nullptr;
    return (mGroups[group] = std::make_unique<IdleGroup>()).get();
}

IdleGroup* IdleManager::GetIdleGroup(const Symbol& group, bool create) {
    if (IdleGroup* g = FindIdleGroup(group)) return g;
    return create ? CreateIdleGroup(group) : nullptr;
}

bool IdleManager::RemoveIdleGroup(const Symbol& group) { return mGroups.erase(group) > 0; }

void IdleManager::PeriodicCall() {
    std::vector<Symbol> silent;
    for (const auto& [name, g] : mGroups)
        if (g->GetNumPlayingIdleInstances() == 0) silent.push_back(name);
    for (const Symbol& s : silent) RemoveIdleGroup(s);
}
