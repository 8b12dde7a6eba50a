// The animated channel: a function from a time to a value of one fixed type
// and a contribution weight. Animations own lists of these; mixers are values
// too and pull their inputs when their owner asks for a result.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Containers/Ptr.h"
#include "Foundation/Symbol.h"
#include "Foundation/Transform.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

class AnimationValueSerializeContext;
class PlaybackController;
class TransitionRemapper;

class AnimationValueInterfaceBase {
public:
    enum : uint32_t {
        eSkip = 0x1,                 // mixers do not evaluate it
        ePropertyKey = 0x20,         // drives a key of the agent's property set
        eStyle = 0x1000,             // drives the agent's style
        eAlwaysWriteProperty = 0x2000,
        eOwnedByMixerEntry = 0x4000,
        eResort = 0x8000,            // on a mixer: rebuild the entry lists first
        eAdditive = 0x10000,
        eNotOwnedByAnimation = 0x20000,
        eTargetTypeShift = 24,
        // Who owns and destroys a value, and a mixer's pending work: set by the
        // engine alone, never taken from a file or from another value.
        eEngineOnly = eOwnedByMixerEntry | eResort | eNotOwnedByAnimation,
    };
    enum TargetType : uint32_t { eTargetSkeleton = 3, eTargetMover = 4 };

    AnimationValueInterfaceBase() = default;
    AnimationValueInterfaceBase(const AnimationValueInterfaceBase&) = default;
    AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase&) = default;
    virtual ~AnimationValueInterfaceBase() = default;

    virtual float GetMinTime() { return 10000.0f; }
    virtual float GetMaxTime() { return 0.0f; }
    virtual MetaClassDescription* GetValueClassDescription() = 0;
    // Reads the value's body; false when the body did not read whole.
    virtual bool SerializeIn(AnimationValueSerializeContext* context, int version);
    // Writes the result to *value and its weight to *contribution (two floats,
    // translation then rotation, for Transform); a weight of 0 means no value.
    virtual void ComputeValue(void* value, float* contribution, float time, float controllerContribution) = 0;
    virtual void AddValue(PlaybackController*, Ptr<AnimationValueInterfaceBase>, float, Ptr<TransitionRemapper>,
                          float, float) {}
    virtual void RemoveValue(PlaybackController*) {}
    virtual bool IsPoseValue() const { return false; }
    virtual bool IsEmptyValue() const { return false; }
    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetMetaClassObjPointer() const { return const_cast<AnimationValueInterfaceBase*>(this); }

    uint32_t GetTargetType() const { return mFlags >> eTargetTypeShift; }
    // The bits another value or a file may hand on: all but the engine's own.
    uint32_t GetSharedFlags() const { return mFlags & ~(uint32_t)eEngineOnly; }
    // Takes the shared bits of a file's or another value's flags word; the
    // engine's own bits keep their value.
    void SetSharedFlags(uint32_t flags) { mFlags = (mFlags & eEngineOnly) | (flags & ~(uint32_t)eEngineOnly); }

    // The value at that time with controller contribution 1, whatever its weight.
    template <class T> T GetComputedValue(float time);
    // The current value blended towards the value at that time by its weight.
    template <class T> T GetBlendedValue(const T& current, float time);
    // The same at the controller's time and weighed by its contribution; the
    // current value when the controller does not play.
    template <class T> T GetBlendedValue(const T& current, const Ptr<PlaybackController>& controller);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Symbol   mName;
    uint32_t mFlags = 0;
};

// Remaps a transition's time; no caller in the engine gives one yet.
inline void PtrModifyRefCount(TransitionRemapper*, int) {}

// Holders count no references on values: whoever removes one destroys it.
inline void PtrModifyRefCount(AnimationValueInterfaceBase*, int) {}

// The typed layer: reports no value until a derived class does.
template <class T>
class AnimatedValueInterface : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    void ComputeValue(void*, float* contribution, float, float) override {
        contribution[0] = 0.0f;
        if constexpr (std::is_same_v<T, Transform>) contribution[1] = 0.0f;
    }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<AnimatedValueInterface<T>>::GetMetaClassDescription();
    }
    virtual void SetBlindValue(void*, MetaClassDescription*, float, int) {}

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        MetaAddBaseClass<AnimatedValueInterface<T>, AnimationValueInterfaceBase>(pDesc);
    }
};
