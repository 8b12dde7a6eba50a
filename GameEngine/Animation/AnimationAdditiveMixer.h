// Mixers with a child mixer for the values marked additive: the ordinary mix
// with the child's mix added on top, weighed by the child's contribution.
#pragma once

#include <cmath>

#include "Animation/AnimationMixer.h"

class AnimationAdditiveMixerBase : public AnimationMixerBase {
public:
    AnimationAdditiveMixerBase() = default;
    AnimationAdditiveMixerBase(const AnimationAdditiveMixerBase& o) : AnimationMixerBase(o) {}
    ~AnimationAdditiveMixerBase() override;

    void AddValue(PlaybackController* controller, Ptr<AnimationValueInterfaceBase> value, float contribution,
                  Ptr<TransitionRemapper> remapper, float minTime, float maxTime) override;
    void RemoveValue(PlaybackController* controller) override;

    AnimationMixerBase* mpAdditiveMixer = nullptr;   // made with the first additive value; owned
};

// v combined with the child's result a of contribution k (two for Transform).
template <class T>
void AnimMixerAdditiveCombine(T& v, const T& a, const float* k) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Vector3> || std::is_same_v<T, Color>) {
        v = v + a * k[0];
    } else if constexpr (std::is_same_v<T, int>) {
        v = v + (int)((float)a * k[0]);
    } else if constexpr (std::is_same_v<T, bool>) {
        v = a && k[0] != 0.0f;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        AnimMixerScaledAccumulate(v, a, k[0]);
    } else if constexpr (std::is_same_v<T, Transform>) {
        Transform d(a.mRot, a.mTrans * k[0]);
        if ((double)k[1] < 0.99999) Quaternion::kIdentity.Slerp(a.mRot, k[1], d.mRot);
        // The own mix is a weighted sum: compose with it only once it is a rotation.
        v.mRot.Normalize();
        v *= d;
    } else if constexpr (requires { v.ScaledAccumulate(a, k[0], 0); }) {
        v.ScaledAccumulate(a, k[0], 0);   // vertex samples
    } else {
        v = a;
    }
}

template <class T, int N>
class AnimationAdditiveMixer : public AnimationAdditiveMixerBase {
public:
    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    void ComputeValue(void* out, float* contribution, float, float) override {
        T& v = *static_cast<T*>(out);
        AnimationMixer_ComputeValue<T>(this, N, &v, contribution);
        if (mpAdditiveMixer) {
            T a = AnimZeroValue<T>();
            float k[2] = {0.0f, 0.0f};
            AnimationMixer_ComputeValue<T>(mpAdditiveMixer, N, &a, k);
            AnimMixerAdditiveCombine(v, a, k);
        }
        if constexpr (std::is_same_v<T, Quaternion>) v.Normalize();
        else if constexpr (std::is_same_v<T, Transform>) v.mRot.Normalize();
        else if constexpr (requires { v.FinalizeMix(); }) v.FinalizeMix();
    }

    // Blocks of the global pool for the additive mixer's size.
    static void* operator new(size_t size) {
        static_assert(sizeof(AnimationAdditiveMixer) == sizeof(AnimationAdditiveMixerBase), "mixers add no field");
        return GPoolForSize<sizeof(AnimationAdditiveMixerBase)>::Get()->Alloc((int)size, "AnimationAdditiveMixer");
    }
    static void operator delete(void* block) {
        if (block) GPoolForSize<sizeof(AnimationAdditiveMixerBase)>::Get()->Free(block);
    }
    static void* operator new(size_t, void* place) { return place; }
    static void  operator delete(void*, void*) {}
};

// Mixers of any resource handle: handles mix alike whatever they refer to,
// so one class serves every handle type, told its type when made.
template <class Base>
class AnimationHandleMixerOf : public Base {
public:
    explicit AnimationHandleMixerOf(MetaClassDescription* handleDesc) : mpValueDesc(handleDesc) {}
    MetaClassDescription* GetValueClassDescription() override { return mpValueDesc; }
    static void* operator new(size_t size) { return ::operator new(size); }
    static void  operator delete(void* block) { ::operator delete(block); }

private:
    MetaClassDescription* mpValueDesc;
};
using AnimationHandleMixer = AnimationHandleMixerOf<AnimationMixer<HandleBase, 0>>;
using AnimationAdditiveHandleMixer = AnimationHandleMixerOf<AnimationAdditiveMixer<HandleBase, 0>>;

// Installs CreateAnimMixer (7) and CreateAnimAdditiveMixer (47) on the
// animated value types and the hooks handles and script enums call; runs
// again whenever the type registry is rebuilt.
void Meta_RegisterAnimMixerOperations();
