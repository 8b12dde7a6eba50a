// Mixer entries and their ordering.
#include "Animation/AnimationMixerBase.h"

// Pools sized from this build's objects; the counts are those of the phone.
GPool& AnimationMixerValueInfo::GetPool() {
    static GPool* sPool = new GPool(false, "AnimationMixerValueInfo", sizeof(AnimationMixerValueInfo), 6144, 2048);
    return *sPool;
}

void* AnimationMixerValueInfo::operator new(size_t size) { return GetPool().Alloc((int)size, "AnimationMixerValueInfo"); }
void AnimationMixerValueInfo::operator delete(void* block) { if (block) GetPool().Free(block); }

AnimationMixerValueInfo::~AnimationMixerValueInfo() {
    if (mpValue && (mpValue->mFlags & AnimationValueInterfaceBase::eOwnedByMixerEntry)) delete mpValue;
    mpValue = nullptr;
    mpController = nullptr;
}

void AnimationMixerValueInfo::UpdatePriority(int, int) {
    if (!mpMixer || !IsActive() || !mpMixer->mActiveValues.IsElement(this)) return;
    mpMixer->mActiveValues.remove(this);
    mpMixer->mInactiveValues.push_back(this);
    mpMixer->mFlags |= AnimationValueInterfaceBase::eResort;
}

void AnimationMixerValueInfo::UpdateContribution(float oldContribution, float newContribution) {
    if (!mpMixer) return;
    const bool was = mContribution * oldContribution >= kActiveThreshold;
    const bool now = mContribution * newContribution >= kActiveThreshold;
    if (was == now) return;
    if (was) {
        if (mpMixer->mActiveValues.IsElement(this)) {
            mpMixer->mActiveValues.remove(this);
            mpMixer->mInactiveValues.push_back(this);
        } else {
            mpMixer->mFlags |= AnimationValueInterfaceBase::eResort;
        }
    } else {
        mpMixer->mFlags |= AnimationValueInterfaceBase::eResort;
    }
}

AnimationMixerBase::~AnimationMixerBase() { RemoveAllValues(); }

void AnimationMixerBase::AddValue(PlaybackController* controller, Ptr<AnimationValueInterfaceBase> value,
                                  float contribution, Ptr<TransitionRemapper>, float, float) {
    if (!controller || !value) return;
    AnimationMixerValueInfo* info = new AnimationMixerValueInfo();
    info->mpMixer = this;
    info->mpController = controller;
    info->mpValue = value.get();
    info->mContribution = contribution;
    if (info->IsActive()) InsertActiveValue(info);
    else mInactiveValues.push_back(info);
    controller->AddMixedValue(info);
}

void AnimationMixerBase::RemoveFrom(EntryList& list, PlaybackController* controller) {
    for (AnimationMixerValueInfo* info = list.head(); info;) {
        AnimationMixerValueInfo* next = list.next(info);
        if (!controller || info->mpController.get() == controller) {
            list.remove(info);
            if (info->mpController) info->mpController->RemoveMixedValue(info);
            delete info;
        }
        info = next;
    }
}

void AnimationMixerBase::RemoveValue(PlaybackController* controller) {
    if (!controller) return;
    RemoveFrom(mActiveValues, controller);
    RemoveFrom(mInactiveValues, controller);
}

void AnimationMixerBase::RemoveAllValues() {
    RemoveFrom(mActiveValues, nullptr);
    RemoveFrom(mInactiveValues, nullptr);
}

void AnimationMixerBase::InsertActiveValue(AnimationMixerValueInfo* info) {
    const int priority = info->mpController->mPriority;
    for (AnimationMixerValueInfo* e = mActiveValues.head(); e; e = mActiveValues.next(e))
        if (e->mpController->mPriority <= priority) {
            mActiveValues.insert(EntryList::iterator(e), info);
            return;
        }
    mActiveValues.push_back(info);
}

void AnimationMixerBase::SortValues() {
    for (AnimationMixerValueInfo* info = mInactiveValues.head(); info;) {
        AnimationMixerValueInfo* next = mInactiveValues.next(info);
        if (info->IsActive()) {
            mInactiveValues.remove(info);
            InsertActiveValue(info);
        }
        info = next;
    }
    mFlags &= ~eResort;
}
