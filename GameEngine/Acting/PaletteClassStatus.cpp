// Palette classes at run time: the statuses that play a class's mood idle (or
// a manual idle) on an agent, the per-frame monitor, and the operations that
// start, stop and end them.
#include "Acting/ActingPaletteClass.h"

#include <cmath>
#include <set>
#include <string_view>

#include "Acting/Acting.h"
#include "Animation/ChoreInst.h"
#include "Acting/ActorAgentMapper.h"
#include "Acting/StyleGuide.h"
#include "Animation/AnimationManager.h"
#include "Containers/FlatKeyTable.h"
#include "Foundation/GPool.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Movement/WalkAnimator.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"

using Status = ActingPaletteClass::PaletteClassStatus;

// The agents with a status finished since the last sweep: the per-frame sweep
// visits only them. (Defined before the map, whose statuses it outlives.)
static std::set<String> sFinishedAgents;
std::map<String, ActingPaletteClass::StatusArray> ActingPaletteClass::msPaletteClassStatusMap;

// The status map's entries by a hash of the agent name (case kept, as the
// map's order): a lookup reads one slot and the entry, where the map
// compares names down a tree of nodes spread over the heap.
using StatusEntry = std::pair<const String, ActingPaletteClass::StatusArray>;
static FlatKeyTable<StatusEntry> sStatusIndex;

static uint64_t NameKey(const String& name) { return std::hash<std::string_view>()(std::string_view(name)); }

ActingPaletteClass::StatusArray* ActingPaletteClass::FindStatuses(const String& agentName, bool create) {
    const uint64_t key = NameKey(agentName);
    if (StatusEntry* e = sStatusIndex.Find(key); e && e->first == agentName) return &e->second;
    // Entries made through the map itself, and names sharing a hash, are found the long way.
    auto it = msPaletteClassStatusMap.find(agentName);
    if (it == msPaletteClassStatusMap.end()) {
        if (!create) return nullptr;
        it = msPaletteClassStatusMap.emplace(agentName, StatusArray()).first;
    }
    if (!sStatusIndex.Find(key)) sStatusIndex.Set(key, &*it);
    return &it->second;
}

static GPool& StatusPool() {
    // Never destroyed: statuses may go during static teardown.
    // Blocks of the status's own size: rounded up to whole cache lines they
    // would cost a quarter more memory for a walk that now reads only the
    // statuses fading in or out.
    static GPool* sPool = new GPool(false, "PaletteClassStatus", (int)sizeof(Status), 256, 256);
    return *sPool;
}

void* Status::operator new(size_t size) { return StatusPool().Alloc((int)size, "PaletteClassStatus"); }

void Status::operator delete(void* block) {
    if (block) StatusPool().Free(block);
}

static bool IsMinusOne(float v) { return v >= -1.000001f && v <= -0.999999f; }

static float PreferenceOr(const Symbol& key, float fallback) {
    float v = fallback;
    if (PropertySet* prefs = Acting::LoadedPreferences()) prefs->GetKeyValue(key, v, PropertySet::eSearchParents);
    return v;
}

// Plays a resource looped on the agent at the priority, fading in; null when
// nothing could be played.
static Ptr<PlaybackController> PlayIdle(const AnimOrChore& resource, int priority, const String& agentName,
                                        const Handle<StyleGuide>& guide, float fadeIn) {
    Ptr<PlaybackController> controller;
    if (Animation* anim = resource.mhAnim.GetObject()) {
        Agent* agent = Agent::FindAgent(Symbol(agentName.c_str()));
        if (!agent) {
            ConsoleMessage(0) << "Play Error, unable to find agent: " << agentName << "\n";
            return nullptr;
        }
        AnimationManager* manager = AnimationManager::GetManager(agent, true);
        if (!manager) return nullptr;
        controller = new PlaybackController();
        if (!guide.IsEmpty()) controller->LockResource(Ptr<HandleObjectInfo>(guide.GetHandleObjectInfo()));
        controller->SetLength(anim->mLength);
        controller->SetPriority(priority);
        manager->ApplyAnimation(controller, Ptr<Animation>(anim), -1);
        controller->SetName(Symbol(resource.GetName().c_str()));
    } else if (Chore* chore = resource.mhChore.GetObject()) {
        Agent* agent = Agent::FindAgent(Symbol(agentName.c_str()));
        const String name = agent ? agent->GetName() : String();
        Map<String, String> remap;
        remap["default"] = name;
        remap["Default"] = name;
        remap["DEFAULT"] = name;
        controller = new PlaybackController();
        if (!guide.IsEmpty()) controller->LockResource(Ptr<HandleObjectInfo>(guide.GetHandleObjectInfo()));
        chore->CreateInstance(priority, &remap, controller);
    } else {
        return nullptr;
    }
    controller->Play();
    controller->FadeIn(fadeIn, PlaybackController::eFadeLinear);
    controller->mFlags |= PlaybackController::eLooping;
    return controller;
}

// ---- The status

Status::~PaletteClassStatus() {
    // Whoever follows this status takes over its priority before it goes.
    if (!mbCompleted) CallCompletionCallbacks();
    CleanUp();
}

ActingPaletteGroup* Status::GetGroup() const {
    return mpPaletteClass ? mpPaletteClass->FindActingPaletteGroup(mPaletteGroupUID) : nullptr;
}

void Status::AddCompletionCallback(void* owner, CompletionCallback fn) {
    mCompletionCallbacks.emplace_back(owner, std::move(fn));
}

void Status::RemoveCompletionCallbacks(void* owner) {
    std::erase_if(mCompletionCallbacks, [owner](const auto& c) { return c.first == owner; });
}

void Status::CallCompletionCallbacks() {
    mbCompleted = true;
    // A callback removes itself: call from a copy.
    const auto callbacks = mCompletionCallbacks;
    for (const auto& c : callbacks) c.second(this);
}

void Status::Update() {
    if (mState == eWaitingIn) TransitionIn();
    if (mState == eTransitioningIn) {
        if (!mpController || std::fabs(mpController->mCachedContribution - 1.0f) > 1e-6f) return;
        TransitionInComplete();
    }
    if (mState == eTransitioningOut && mpController && std::fabs(mpController->mCachedContribution) <= 1e-6f)
        TransitionOutComplete();
}

void Status::TransitionIn() {
    if (mState != eWaitingIn) return;
    float seconds;
    if (mpPreviousStatus) {
        seconds = ActingPaletteClass::GetIdleTransitionTime(mpPreviousStatus->GetGroup(), GetGroup());
    } else {
        const float over = PreferenceOr(Acting::kStyleIdleTransitionInTimeOverrideKey, -1.0f);
        if (!IsMinusOne(over)) {
            ConsoleMessage(0) << "Using the transition in override\n";
            seconds = over;
        } else {
            seconds = ActingPaletteClass::GetIdleTransitionTime(nullptr, GetGroup());
        }
    }
    if (float special = 0.0f; OverriddenTransitionTime(special)) seconds = special;
    if (mpPreviousStatus)
        mpPreviousStatus->AddCompletionCallback(this, [this](Status* prev) { PreviousPCSComplete(prev); });
    if (!(seconds >= 0.00001f)) seconds = 0.00001f;
    ActingPaletteGroup* group = GetGroup();
    const AnimOrChore none;
    const AnimOrChore& resource = !mManualResource.GetName().empty() ? mManualResource : group ? group->mIdle : none;
    mpController = PlayIdle(resource, mPriority, mAgentName, mhStyleGuide, seconds);
    if (mpController) mState = eTransitioningIn;
    if (Agent* agent = Agent::FindAgent(Symbol(mAgentName.c_str())))
        if (PropertySet* props = agent->GetPropertySet())
            props->SetKeyValue(WalkAnimator::kTalkAnimKeyName, group ? group->mTalkingIdle : AnimOrChore());
    PlaybackController* before = mpPreviousStatus ? mpPreviousStatus->mpController.get() : nullptr;
    if (mpController && before && before->mLength > 0.0f) mpController->SetTimePercent(before->mTime / before->mLength);
    if (mState != eTransitioningIn) TransitionInComplete();
}

void Status::SetState(State state) {
    mState = state;
    // Only a status waiting on its controller's fade has work in the frame's walk.
    if (state == eActive || state == eFinished) Sleep();
    else Wake();
}

void Status::TransitionInComplete() {
    if (mpPreviousStatus) mpPreviousStatus->TransitionOut(0.01f);
    if (mState != eFinished) SetState(eActive);
}

void Status::TransitionOut(float seconds) {
    if (mpController && (mState == eTransitioningIn || mState == eActive)) {
        if (IsMinusOne(seconds)) seconds = ActingPaletteClass::GetIdleTransitionTime(GetGroup(), nullptr);
        if (seconds > 0.0f) {
            mpController->FadeOut(seconds, PlaybackController::eFadeLinear);
            SetState(eTransitioningOut);
            return;
        }
        mpController->Stop();
        mpController->DoPlaybackCompleted();
    }
    TransitionOutComplete();
}

void Status::TransitionOutComplete() {
    // Completing twice would hand the priority down twice and run the callbacks again.
    if (mbCompleted) return;
    TransitionInComplete();
    CallCompletionCallbacks();
    CleanUp();
}

void Status::PreviousPCSComplete(Status* previous) {
    mPriority = previous->mPriority;
    if (mpController) mpController->SetPriority(mPriority);
    previous->RemoveCompletionCallbacks(this);
    if (mpPreviousStatus == previous) mpPreviousStatus = nullptr;
}

void Status::CleanUp() {
    if (mpPreviousStatus) {
        mpPreviousStatus->RemoveCompletionCallbacks(this);
        mpPreviousStatus = nullptr;
    }
    if (mState != eFinished) sFinishedAgents.insert(mAgentName);
    SetState(eFinished);
    mpController = nullptr;
    mpPaletteClass = nullptr;
}

bool Status::OverriddenTransitionTime(float& seconds) const {
    seconds = 0.0f;
    const String game = GameEngine::GetGameName();
    if (!game.StartsWith("Quillbrook1") || !mAgentName.IsEquivalentTo("Tumbler")) return false;
    if (!mpPaletteClass || !mpPreviousStatus || !mpPreviousStatus->mpPaletteClass) return false;
    const bool mine = mpPaletteClass->mName.StartsWith("b");
    const bool theirs = mpPreviousStatus->mpPaletteClass->mName.StartsWith("b");
    if (mine == theirs) return false;
    seconds = 0.05f;
    return true;
}

// ---- Starting and stopping

ActingPaletteClass::PaletteClassMonitor* ActingPaletteClass::PaletteClassMonitor::Get() {
    static PaletteClassMonitor sMonitor;
    return &sMonitor;
}

ActingPaletteClass::PaletteClassMonitor& ActingPaletteClass::PaletteClassMonitor::msMonitor =
    *ActingPaletteClass::PaletteClassMonitor::Get();

static Status* ActiveStatus(const String& agentName) {
    Status* s = nullptr;
    ActingPaletteClass::GetAgentActivePaletteClassStatus(agentName, &s);
    return s;
}

bool ActingPaletteClass::StopActive(Status* active) {
    if (!active) return true;
    float seconds = PreferenceOr(Acting::kStyleIdleTransitionOutTimeOverrideKey, -1.0f);
    if (!IsMinusOne(seconds)) ConsoleMessage(0) << "    Using the transition OUT override\n";
    else seconds = -1.0f;
    active->TransitionOut(seconds);
    return true;
}

Status* ActingPaletteClass::NewStatus(const String& agentName, Status* active) {
    PaletteClassMonitor::Get();
    StatusArray& statuses = *FindStatuses(agentName, true);
    statuses.push_back(std::make_unique<Status>());
    Status* s = statuses.back().get();
    s->mAgentName = agentName;
    s->mpController = nullptr;
    s->mpPreviousStatus = active && active->mState != Status::eFinished ? active : nullptr;
    s->mState = Status::eWaitingIn;
    s->mPriority = s->mpPreviousStatus ? s->mpPreviousStatus->mPriority + 1 : kIdlePriority;
    return s;
}

bool ActingPaletteClass::AgentTransitionPaletteClass(const String& agentName, const Handle<StyleGuide>& guide,
                                                     ActingPaletteClass* paletteClass, int groupUID,
                                                     int dialogInstanceID) {
    Status* active = ActiveStatus(agentName);
    if (paletteClass && groupUID == -1)
        if (ActingPaletteGroup* g = paletteClass->GetDefaultActingPaletteGroup()) groupUID = g->miUniqueID;
    if (active && active->mKind == Status::eKindPaletteClass && paletteClass && active->mpPaletteClass == paletteClass &&
        active->mPaletteGroupUID == groupUID)
        return false;
    if (!paletteClass) return StopActive(active);
    ActingPaletteGroup* group = paletteClass->FindActingPaletteGroup(groupUID);
    Status* s = NewStatus(agentName, active);
    s->mpPaletteClass = paletteClass;
    s->mPaletteGroupUID = group ? group->miUniqueID : -1;
    s->mDialogInstanceID = dialogInstanceID;
    s->mhStyleGuide = guide;
    s->mManualResource.Clear();
    s->mKind = Status::eKindPaletteClass;
    s->Update();
    return true;
}

bool ActingPaletteClass::AgentTransitionPaletteClassManual(const String& agentName, const AnimOrChore& resource,
                                                           int dialogInstanceID) {
    Status* active = ActiveStatus(agentName);
    if (resource.GetName().empty()) return StopActive(active);
    Status* s = NewStatus(agentName, active);
    s->mpPaletteClass = nullptr;
    s->mPaletteGroupUID = -1;
    s->mDialogInstanceID = dialogInstanceID;
    s->mhStyleGuide = Handle<StyleGuide>();
    s->mManualResource = resource;
    s->mKind = Status::eKindManual;
    s->Update();
    return true;
}

bool ActingPaletteClass::GetAgentActivePaletteClassStatus(const String& agentName, PaletteClassStatus** result) {
    const StatusArray* statuses = FindStatuses(agentName, false);
    *result = !statuses || statuses->empty() ? nullptr : statuses->back().get();
    return *result != nullptr;
}

void ActingPaletteClass::TerminateActivePaletteClasses(int dialogInstanceID) {
    std::vector<String> agents;
    for (auto& [agent, statuses] : msPaletteClassStatusMap) {
        bool had = false;
        // Ending one status may end the one before it: walk by index.
        for (size_t i = 0; i < statuses.size(); ++i) {
            Status* s = statuses[i].get();
            if (s->mDialogInstanceID != dialogInstanceID) continue;
            s->TransitionOut(-1.0f);
            s->TransitionOutComplete();
            had = true;
        }
        if (had) agents.push_back(agent);
    }
    for (const String& name : agents) {
        Agent* agent = Agent::FindAgent(Symbol(ActorAgentMapper::GameActorToAgent(name).c_str()));
        PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
        if (!props) continue;
        props->SetKeyValue(kStyleIdlesOnKey, false);
        props->SetKeyValue(kStyleIdleKey, String());
        props->SetKeyValue(kStyleGuideKey, String());
    }
    Update();
}

void ActingPaletteClass::DeleteAllPaletteClassStatus() {
    std::map<String, StatusArray> all;
    all.swap(msPaletteClassStatusMap);
    sStatusIndex.Clear();
    for (auto& [agent, statuses] : all) statuses.clear();
    sFinishedAgents.clear();
}

void ActingPaletteClass::Update() {
    if (sFinishedAgents.empty()) return;
    // Statuses that finish during the sweep (in a destructor's callbacks) wait for the next one.
    std::set<String> agents;
    agents.swap(sFinishedAgents);
    for (const String& name : agents) {
        StatusArray* found = FindStatuses(name, false);
        if (!found) continue;
        StatusArray& statuses = *found;
        // Take the finished ones out first: their destructors may reach the others.
        StatusArray finished;
        for (auto& s : statuses)
            if (s->mState == Status::eFinished) finished.push_back(std::move(s));
        std::erase(statuses, nullptr);
        finished.clear();
    }
}
