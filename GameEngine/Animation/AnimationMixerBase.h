// The entry lists every mixer keeps: active entries sorted by descending
// controller priority, and inactive ones whose weight is under the threshold.
#pragma once

#include "Animation/AnimationMixerValueInfo.h"
#include "Animation/AnimationValueInterface.h"
#include "Containers/LinkedListBase.h"
#include "Foundation/GPool.h"

class AnimationMixerBase : public AnimationValueInterfaceBase {
public:
    AnimationMixerBase() = default;
    // Copies start empty: entries cannot be shared between two mixers.
    AnimationMixerBase(const AnimationMixerBase& o) : AnimationValueInterfaceBase(o) {}
    AnimationMixerBase& operator=(const AnimationMixerBase&) = delete;
    ~AnimationMixerBase() override;

    void AddValue(PlaybackController* controller, Ptr<AnimationValueInterfaceBase> value, float contribution,
                  Ptr<TransitionRemapper> remapper, float minTime, float maxTime) override;
    void RemoveValue(PlaybackController* controller) override;
    // Removes every entry, active ones first.
    void RemoveAllValues();

    // Re-places the inactive entries that became active; clears the re-sort bit.
    void SortValues();
    void InsertActiveValue(AnimationMixerValueInfo* info);

    int GetNumActiveValues() const { return mActiveValues.GetNumElements(); }
    int GetNumInactiveValues() const { return mInactiveValues.GetNumElements(); }
    bool IsEmptyValue() const override { return mActiveValues.empty() && mInactiveValues.empty(); }

    using EntryList = LinkedListBase<AnimationMixerValueInfo, 0>;
    EntryList mInactiveValues;
    EntryList mActiveValues;

private:
    void RemoveFrom(EntryList& list, PlaybackController* controller);
};
