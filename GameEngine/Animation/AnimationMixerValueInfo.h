// One input of a mixer: a value driven by a controller, with its own weight.
// It sits in one of its mixer's two lists and in its controller's list of
// mixed values, so either side can reach the other.
#pragma once

#include "Animation/PlaybackController.h"
#include "Containers/LinkedListBase.h"
#include "Foundation/GPool.h"

class AnimationMixerBase;
class AnimationValueInterfaceBase;

class AnimationMixerValueInfo : public ListNode<AnimationMixerValueInfo, 0>,
                                public ListNode<AnimationMixerValueInfo, 1> {
public:
    AnimationMixerValueInfo() = default;
    AnimationMixerValueInfo(const AnimationMixerValueInfo&) = delete;
    AnimationMixerValueInfo& operator=(const AnimationMixerValueInfo&) = delete;
    // Destroys an owned value and drops the controller's count (the
    // controller itself is left to the collection pass).
    ~AnimationMixerValueInfo();

    static void* operator new(size_t size);
    static void  operator delete(void* block);
    static void* operator new(size_t, void* place) { return place; }
    static void  operator delete(void*, void*) {}
    static GPool& GetPool();

    // The weight the mixer sees: controller's visible contribution times ours.
    float GetWeight() const { return mpController ? mpController->mCachedMixerContribution * mContribution : 0.0f; }
    bool  IsActive() const { return GetWeight() >= kActiveThreshold; }

    // The controller's priority or visible contribution changed.
    void UpdatePriority(int oldPriority, int newPriority);
    void UpdateContribution(float oldContribution, float newContribution);

    static constexpr float kActiveThreshold = 0.00001f;

    AnimationMixerBase*          mpMixer = nullptr;
    Ptr<PlaybackController>      mpController;
    AnimationValueInterfaceBase* mpValue = nullptr;
    float                        mContribution = 0.0f;
};
