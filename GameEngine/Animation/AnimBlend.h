// The two-value blend of each animated type: keyframed values and compressed
// keys interpolate with it, mixers blend priority groups with it, and the
// blended-value helpers of the value interface follow the same rule.
#pragma once

#include <type_traits>

#include "Animation/AnimationValueInterface.h"
#include "Animation/PlaybackController.h"
#include "Foundation/Color.h"
#include "Foundation/Quaternion.h"
#include "Foundation/String.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Handle.h"
#include "Script/ScriptEnum.h"

template <class T> struct IsHandle : std::false_type {};
template <class T> struct IsHandle<Handle<T>> : std::true_type {};
template <> struct IsHandle<HandleBase> : std::true_type {};

// Moves v towards g by t, in place.
template <class T>
void AnimBlendAccumulate(T& v, const T& g, float t) {
    if constexpr (std::is_same_v<T, float>) {
        v = v + (g - v) * t;
    } else if constexpr (std::is_same_v<T, int>) {
        v = v + (int)(t * (float)(g - v));
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, String> || std::is_same_v<T, ScriptEnum>) {
        if (t >= 0.5f) v = g;
    } else if constexpr (std::is_same_v<T, Vector3>) {
        v = v + (g - v) * t;
    } else if constexpr (std::is_same_v<T, Color>) {
        v = v + (g - v) * t;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        Quaternion out;
        v.NLerp(g, t, out);
        v = out;
    } else if constexpr (std::is_same_v<T, Transform>) {
        Quaternion out;
        v.mRot.NLerp(g.mRot, t, out);
        v.mRot = out;
        v.mTrans = v.mTrans + (g.mTrans - v.mTrans) * t;
    } else if constexpr (IsHandle<T>::value) {
        v = g;
    } else if constexpr (requires { v.BlendAccumulate(g, t, 0); }) {
        v.BlendAccumulate(g, t, 0);   // vertex samples
    } else if constexpr (requires { AnimBlendOf(v, g, t); }) {
        AnimBlendOf(v, g, t);   // the type's own rule, found with the type
    } else {
        static_assert(sizeof(T) == 0, "no blend for this type");
    }
}

template <class T>
T AnimBlend(const T& a, const T& b, float t) {
    T v = a;
    AnimBlendAccumulate(v, b, t);
    return v;
}

// A value's contribution: one weight, two for a transform (its rotation, then
// its translation).
template <class T>
void AnimSetContribution(float* contribution, float weight) {
    contribution[0] = weight;
    if constexpr (std::is_same_v<T, Transform>) contribution[1] = weight;
}

// What a computation starts from when nothing has set the result.
template <class T>
T AnimZeroValue() {
    if constexpr (std::is_same_v<T, Quaternion>) return Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    else if constexpr (std::is_same_v<T, Transform>) return Transform::kZero;
    else if constexpr (std::is_same_v<T, Color>) return Color(0.0f, 0.0f, 0.0f, 0.0f);
    else if constexpr (std::is_arithmetic_v<T>) return T(0);
    else return T();
}

template <class T>
T AnimationValueInterfaceBase::GetComputedValue(float time) {
    T value = AnimZeroValue<T>();
    float contribution[2] = {0.0f, 0.0f};
    ComputeValue(&value, contribution, time, 1.0f);
    return value;
}

template <class T>
T AnimationValueInterfaceBase::GetBlendedValue(const T& current, float time) {
    T value = current;
    float contribution[2] = {0.0f, 0.0f};
    ComputeValue(&value, contribution, time, 1.0f);
    const float c = contribution[0];
    if (c > 0.999999f) return value;
    return AnimBlend(current, value, c);
}

template <class T>
T AnimationValueInterfaceBase::GetBlendedValue(const T& current, const Ptr<PlaybackController>& controller) {
    if (!controller || !(controller->mFlags & PlaybackController::eCachedActive)) return current;
    const float k = controller->mCachedContribution;
    T value = current;
    float contribution[2] = {0.0f, 0.0f};
    ComputeValue(&value, contribution, controller->mCachedTime, k);
    const float w = k * contribution[0];
    if (w > 0.999999f) return value;
    return AnimBlend(current, value, w);
}
