// Typed mixers: the values of the highest controller priority are averaged by
// weight, and each lower priority shows through only as far as the groups
// above leave room. Transform mixes translation and rotation weights apart.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "Animation/AnimBlend.h"
#include "Animation/AnimationMixerBase.h"
#include "Foundation/GPool.h"
#include "Foundation/Thread.h"

// Per-call scratch from the thread's fast buffer, rewound as one step; the
// heap stands in where the thread has no buffer or it is full.
class AnimScratch {
public:
    explicit AnimScratch(size_t bytes) : mMarker(Thread::GetFastBufferMarker()) {
        void* p = Thread::AllocFastBuffer((int)(bytes + kAlign));
        if (!p) p = mpHeap = ::operator new(bytes + kAlign);
        mpData = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + kAlign - 1) & ~(uintptr_t)(kAlign - 1));
    }
    ~AnimScratch() {
        if (mpHeap) ::operator delete(mpHeap);
        else Thread::SetFastBufferMarker(mMarker);
    }
    AnimScratch(const AnimScratch&) = delete;
    AnimScratch& operator=(const AnimScratch&) = delete;
    template <class R> R* As() const { return static_cast<R*>(mpData); }

private:
    static constexpr size_t kAlign = 16;
    int   mMarker;
    void* mpHeap = nullptr;
    void* mpData = nullptr;
};

// The value a record starts as before its channel computes into it.
template <class T>
T AnimMixerStartValue() {
    if constexpr (std::is_same_v<T, Quaternion>) return Quaternion::kIdentity;
    else if constexpr (std::is_same_v<T, Color>) return Color(0.0f, 0.0f, 0.0f, 1.0f);
    else return AnimZeroValue<T>();
}

// Inside one priority group: adds v with weight w to the accumulator.
template <class T>
void AnimMixerScaledAccumulate(T& acc, const T& v, float w) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Vector3> || std::is_same_v<T, Color>) {
        acc += v * w;
    } else if constexpr (std::is_same_v<T, int>) {
        acc += (int)(w * (float)v);
    } else if constexpr (std::is_same_v<T, bool>) {
        acc = v && w != 0.0f;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        const Quaternion s(v.x * w, v.y * w, v.z * w, v.w * w);
        const float sign = acc.Dot(s) < 0.0f ? -1.0f : 1.0f;
        acc = Quaternion(acc.x + sign * s.x, acc.y + sign * s.y, acc.z + sign * s.z, acc.w + sign * s.w);
    } else if constexpr (requires { acc.ScaledAccumulate(v, w, 0); }) {
        acc.ScaledAccumulate(v, w, 0);   // vertex samples
    } else {
        acc = v;   // the types that cannot blend keep the last kept value
    }
}

template <class T>
struct AnimMixerTempValue {
    T     mValue;
    float mContribution;
};

template <>
struct AnimMixerTempValue<Transform> {
    Transform mValue;
    float     mContribution;   // translation
    float     mRotContribution;
};

// Every typed mixer has the base's size, so one pool holds them all.
GPool& GetMixerPool();

template <class T>
void AnimationMixer_ComputeValue(AnimationMixerBase* mixer, int flags, T* value, float* contribution);
template <>
void AnimationMixer_ComputeValue<Transform>(AnimationMixerBase* mixer, int flags, Transform* value,
                                            float* contribution);

template <class T, int N>
class AnimationMixer : public AnimationMixerBase {
public:
    AnimationMixer() = default;
    AnimationMixer(const AnimationMixer& o) : AnimationMixerBase(o) {}

    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    void ComputeValue(void* value, float* contribution, float, float) override {
        AnimationMixer_ComputeValue<T>(this, N, static_cast<T*>(value), contribution);
    }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<AnimationMixer<T, 0>>::GetMetaClassDescription();
    }

    // Mixers made through the type system share one pool of mixer-sized blocks.
    static void* operator new(size_t size) {
        static_assert(sizeof(AnimationMixer) == sizeof(AnimationMixerBase), "mixers add no field");
        return GetMixerPool().Alloc((int)size, "AnimationMixer");
    }
    static void  operator delete(void* block) { if (block) GetMixerPool().Free(block); }
    static void* operator new(size_t, void* place) { return place; }
    static void  operator delete(void*, void*) {}

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        MetaAddBaseClass<AnimationMixer<T, N>, AnimationValueInterfaceBase>(pDesc);
    }
};

template <class T>
void AnimationMixer_ComputeValue(AnimationMixerBase* mixer, int flags, T* value, float* contribution) {
    using Record = AnimMixerTempValue<T>;
    if (mixer->mFlags & AnimationValueInterfaceBase::eResort) mixer->SortValues();
    const int n = mixer->mActiveValues.GetNumElements();
    if (n == 0) {
        *value = AnimZeroValue<T>();
        *contribution = 0.0f;
        return;
    }
    AnimScratch scratch(sizeof(Record) * 2 * (size_t)n);
    Record* kept = scratch.As<Record>();
    Record* groups = kept + n;
    int numKept = 0, numGroups = 0;
    float sum = 0.0f, maxContribution = 0.0f;

    // Every record made here is destroyed before the scratch is rewound, so
    // strings and handles taken by the records are released.
    auto closeGroup = [&]() {
        Record* g = new (&groups[numGroups++]) Record{AnimZeroValue<T>(), 0.0f};
        for (int i = 0; i < numKept; ++i) {
            AnimMixerScaledAccumulate(g->mValue, kept[i].mValue, sum > 0.0f ? kept[i].mContribution / sum : 0.0f);
            if (kept[i].mContribution > g->mContribution) g->mContribution = kept[i].mContribution;
            kept[i].~Record();
        }
        numKept = 0;
        sum = 0.0f;
        if (g->mContribution > maxContribution) maxContribution = g->mContribution;
        return g->mContribution;
    };

    bool stopped = false;
    int priority = mixer->mActiveValues.head()->mpController->mPriority;
    for (AnimationMixerValueInfo* e = mixer->mActiveValues.head(); e; e = mixer->mActiveValues.next(e)) {
        PlaybackController* c = e->mpController;
        if (c->mPriority != priority) {
            if (numKept > 0 && closeGroup() > 0.99999f) { stopped = true; break; }
            priority = c->mPriority;
            numKept = 0;
            sum = 0.0f;
        }
        const float w = c->mCachedMixerContribution * e->mContribution;
        if (w <= 0.0f || ((flags & 1) && c->GetPaused()) || !e->mpValue ||
            (e->mpValue->mFlags & AnimationValueInterfaceBase::eSkip))
            continue;
        Record* r = new (&kept[numKept]) Record{AnimMixerStartValue<T>(), 0.0f};
        float cv = 0.0f;
        e->mpValue->ComputeValue(&r->mValue, &cv, c->mCachedTime, c->mCachedMixerContribution);
        const float weighted = w * cv;
        if (weighted >= 0.00001f) {
            r->mContribution = weighted;
            sum += weighted;
            ++numKept;
        } else {
            r->~Record();
        }
    }
    if (!stopped && numKept > 0) closeGroup();

    if (numGroups > 0) {
        *value = groups[numGroups - 1].mValue;
        for (int g = numGroups - 2; g >= 0; --g)
            AnimBlendAccumulate(*value, groups[g].mValue, groups[g].mContribution / maxContribution);
        for (int g = 0; g < numGroups; ++g) groups[g].~Record();
    }
    *contribution = maxContribution;
}
