// Input, time and rule condition instances and the set that holds them.
#include "DialogExecution/DlgConditionInstance.h"

#include "DialogExecution/DlgExecutionServices.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/TimeStamp.h"
#include "Scene/Scene.h"

UID::Generator DlgConditionInstanceInput::msUIDGenerator;
Map<int, bool> DlgConditionInstanceInput::msInputSatisfiedMap;

DlgConditionInstanceInput::DlgConditionInstanceInput(DlgCondition* condition)
    : DlgConditionInstance(condition), UID::Owner(msUIDGenerator) {
    msInputSatisfiedMap[miUniqueID] = false;
}

DlgConditionInstanceInput::~DlgConditionInstanceInput() { msInputSatisfiedMap.erase(miUniqueID); }

bool DlgConditionInstanceInput::Evaluate(DlgContext*) {
    if (!mbActive) return false;
    auto it = msInputSatisfiedMap.find(miUniqueID);
    return it != msInputSatisfiedMap.end() && it->second;
}

void DlgConditionInstanceInput::SetSatisfied(int id, bool satisfied) {
    auto it = msInputSatisfiedMap.find(id);
    if (it != msInputSatisfiedMap.end()) it->second = satisfied;
}

static uint64_t ReadSystemCycles() { return TimeStamp::GetCycles(); }
uint64_t (*DlgConditionInstanceTime::msReadCycles)() = &ReadSystemCycles;
double (*DlgConditionInstanceTime::msSecondsPerCycle)() = &TimeStamp::SecondsPerCycle;

DlgConditionInstanceTime::DlgConditionInstanceTime(DlgCondition* condition) : DlgConditionInstance(condition) {
    mbActive = false;
    mLastSample = msReadCycles();
}

void DlgConditionInstanceTime::Activate(bool on) {
    mbActive = on;
    if (on) {
        mElapsed = 0.0f;
        mLastSample = msReadCycles();
    }
}

bool DlgConditionInstanceTime::Evaluate(DlgContext*) {
    auto* cond = GetDlgConditionAs<DlgConditionTime>();
    if (!mbActive || mbPaused || !cond || cond->mDurationClass == DlgConditionTime::eIndefinitely) return false;
    const uint64_t now = msReadCycles();
    const float step = (float)((double)(now - mLastSample) * msSecondsPerCycle()) * Metrics::mScale;
    mLastSample = now;
    if (Scene* scene = Scene::GetBottomScene()) mElapsed += step * scene->GetTimeScale();
    else mElapsed += step;
    return mElapsed >= cond->mSeconds;
}

void DlgConditionInstanceTime::Pause() {
    Evaluate(nullptr);
    mbPaused = true;
}

void DlgConditionInstanceTime::Resume() {
    mbPaused = false;
    mLastSample = msReadCycles();
}

bool DlgConditionInstanceRule::Evaluate(DlgContext*) {
    auto* cond = GetDlgConditionAs<DlgConditionRule>();
    if (!cond) return false;
    void* rule = cond->mRule.Get(false);
    return rule && GetDlgExecutionServices().RuleTestConditions(rule);
}

DlgConditionInstance* DlgCreateConditionInstance(DlgCondition* condition) {
    if (dynamic_cast<DlgConditionInput*>(condition)) return new DlgConditionInstanceInput(condition);
    if (dynamic_cast<DlgConditionTime*>(condition)) return new DlgConditionInstanceTime(condition);
    if (dynamic_cast<DlgConditionRule*>(condition)) return new DlgConditionInstanceRule(condition);
    return nullptr;
}

DlgConditionSetInstance::DlgConditionSetInstance(const DlgConditionSet* set) {
    if (!set) return;
    for (DlgCondition* c : set->GetConditions()) {
        if (DlgConditionInstance* i = DlgCreateConditionInstance(c)) {
            i->Activate(true);
            mInstances.push_back(i);
        }
    }
}

void DlgConditionSetInstance::Clear() {
    for (DlgConditionInstance* i : mInstances) delete i;
    mInstances.clear();
}

bool DlgConditionSetInstance::EvaluateConditions(DlgContext* context) {
    for (DlgConditionInstance* i : mInstances)
        if (!i->Evaluate(context)) return false;
    return true;
}

void DlgConditionSetInstance::PauseAllConditions() {
    for (DlgConditionInstance* i : mInstances) i->Pause();
}

void DlgConditionSetInstance::ResumeAllConditions() {
    for (DlgConditionInstance* i : mInstances) i->Resume();
}

bool DlgConditionSetInstance::HasConditionInstanceInput(int& id) const {
    id = UID::Generator::UninitUID();
    int found = 0;
    for (DlgConditionInstance* i : mInstances) {
        if (auto* input = dynamic_cast<DlgConditionInstanceInput*>(i)) {
            if (found++ > 0) ConsoleMessage(0) << "Warning, DlgConditionSetInstance has > 1 input instances...\n";
            id = input->GetID();
        }
    }
    return found > 0;
}
