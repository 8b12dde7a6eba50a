// Idles of node-based dialogs: groups (by symbol) of numbered slots, each slot
// an instance playing looped idle chores with timed transitions between the
// idle that plays, the one that replaces it, and silence. Slot defaults come
// from the preferences.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Animation/Chore.h"
#include "Animation/PlaybackController.h"
#include "Containers/Map.h"
#include "Foundation/Periodic.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"

namespace IdleConstants {
using TransitionStyleT = int;
using SlotT = int;
enum : int { eStyleUnspecified = 1, eStyleImmediate = 2, eStyleLinear = 3, eStyleEase = 4 };
enum : int { eSlotBackground = 1, eSlotIdle1 = 2, eSlotIdle10 = 11 };
constexpr float kTransitionTimeUnspecified = -1.0f;
constexpr int kPriorityUnspecified = -99999;
}  // namespace IdleConstants

class IdleTransitionSettings {
public:
    float mTransitionTime = 0.25f;
    IdleConstants::TransitionStyleT mTransitionStyle = IdleConstants::eStyleEase;
    int mTransitionStyleDummy = IdleConstants::eStyleEase;

    bool operator==(const IdleTransitionSettings& o) const {
        return mTransitionTime == o.mTransitionTime && mTransitionStyle == o.mTransitionStyle;
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class IdleSlotDefaults {
public:
    IdleTransitionSettings mTransitionInDefault;
    IdleTransitionSettings mTransitionDefault;
    IdleTransitionSettings mTransitionOutDefault;
    int    mBasePriority = 100;
    Symbol mSlotFriendlyName;

    void SetToUninit();
    bool operator==(const IdleSlotDefaults& o) const;
    // The preferences' defaults of the slot, or null.
    static IdleSlotDefaults* FindDefaults(IdleConstants::SlotT slot);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class IdleInstance {
public:
    explicit IdleInstance(IdleConstants::SlotT slot);
    IdleInstance(const IdleInstance&) = delete;
    IdleInstance& operator=(const IdleInstance&) = delete;
    ~IdleInstance();

    void Play(const Handle<Chore>& chore, IdleConstants::TransitionStyleT style, float time);
    void Stop(IdleConstants::TransitionStyleT style, float time);
    bool IsPlaying() const;
    void Clear();

    IdleSlotDefaults* GetSlotDefaults() const { return IdleSlotDefaults::FindDefaults(mSlot); }
    IdleConstants::TransitionStyleT GetDefaultTransitionInStyle() const;
    IdleConstants::TransitionStyleT GetDefaultTransitionStyle() const;
    IdleConstants::TransitionStyleT GetDefaultTransitionOutStyle() const;
    float GetDefaultTransitionInTime() const;
    float GetDefaultTransitionTime() const;
    float GetDefaultTransitionOutTime() const;
    int   GetDefaultBasePriority() const;

    void TransitionInComplete(PlaybackController* controller);
    void TransitionOutComplete(PlaybackController* controller);

    IdleSlotDefaults mSettings;   // the instance's own; unspecified values defer to the slot's
    PlaybackController* GetCurrent() const { return mpCurrent; }
    const std::vector<Ptr<PlaybackController>>& GetIncoming() const { return mIncoming; }
    const std::vector<Ptr<PlaybackController>>& GetOutgoing() const { return mOutgoing; }
    int GetNextPriority() const { return mNextPriority; }

private:
    Ptr<PlaybackController> StartChore(Chore* chore);
    void RemoveCallbacksFrom(PlaybackController* controller);
    void StopIncomingCallbacks();
    static void EndController(PlaybackController* controller);

    Ptr<PlaybackController>              mpCurrent;
    std::vector<Ptr<PlaybackController>> mIncoming;
    std::vector<Ptr<PlaybackController>> mOutgoing;
    int mNextPriority = 100;
    IdleConstants::SlotT mSlot;
};

// Groups own their instances; pointers to them are not counted.
inline void PtrModifyRefCount(IdleInstance*, int) {}

class IdleGroup {
public:
    IdleInstance* FindIdleInstance(IdleConstants::SlotT slot) const;
    IdleInstance* CreateIdleInstance(IdleConstants::SlotT slot);
    IdleInstance* GetIdleInstance(IdleConstants::SlotT slot);
    bool RemoveIdleInstance(IdleConstants::SlotT slot);
    void Clear() { mInstances.clear(); }
    int GetNumPlayingIdleInstances() const;
    void StopAllIdles(IdleConstants::TransitionStyleT style, float time);

private:
    std::map<int, std::unique_ptr<IdleInstance>> mInstances;
};

class IdleManager : public Periodic {
public:
    IdleManager() = default;
    ~IdleManager() override { Clear(); }

    IdleGroup* FindIdleGroup(const Symbol& group) const;
    IdleGroup* CreateIdleGroup(const Symbol& group);
    IdleGroup* GetIdleGroup(const Symbol& group, bool create);
    bool RemoveIdleGroup(const Symbol& group);
    void Clear() { mGroups.clear(); }
    int GetNumGroups() const { return (int)mGroups.size(); }
    // Removes every group with no playing instance.
    void PeriodicCall() override;

    static IdleManager& Get();
    // The global manager, made at start-up (it is then in the periodic list).
    static IdleManager& msIdleManager;

    static const char* const msKeyIdleDefaultSlotDlgBackground;
    static const char* const msKeyIdleDefaultSlotDlgSlot[10];

private:
    std::map<Symbol, std::unique_ptr<IdleGroup>> mGroups;
};
