// The Transform mix (skeleton joints) and the mixer pool.
#include "Animation/AnimationMixer.h"

#include <algorithm>

GPool& GetMixerPool() {
    // Sized from this build's mixer; the counts are those of the phone.
    static GPool* sPool = new GPool(false, "AnimationMixer", sizeof(AnimationMixerBase), 4096, 1024);
    return *sPool;
}

// A joint's values are Transforms, rotations or translations: a rotation
// (or a translation) fills its half of the transform and weighs that half
// only, instead of being read as a whole transform whose translation weight
// it would set.
static void ComputeJointValue(AnimationValueInterfaceBase* v, Transform* t, float* cv, float time, float weight) {
    MetaClassDescription* type = v->GetValueClassDescription();
    if (type == MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription()) {
        Quaternion q = Quaternion::kIdentity;
        float c[2] = {0.0f, 0.0f};
        v->ComputeValue(&q, c, time, weight);
        t->mRot = q;
        cv[0] = 0.0f;
        cv[1] = c[0];
    } else if (type == MetaClassDescription_Typed<Vector3>::GetMetaClassDescription()) {
        Vector3 p(0.0f, 0.0f, 0.0f);
        float c[2] = {0.0f, 0.0f};
        v->ComputeValue(&p, c, time, weight);
        t->mTrans = p;
        cv[0] = c[0];
        cv[1] = 0.0f;
    } else {
        v->ComputeValue(t, cv, time, weight);
    }
}

template <>
void AnimationMixer_ComputeValue<Transform>(AnimationMixerBase* mixer, int, Transform* value, float* contribution) {
    using Record = AnimMixerTempValue<Transform>;
    if (mixer->mFlags & AnimationValueInterfaceBase::eResort) mixer->SortValues();
    const int n = mixer->mActiveValues.GetNumElements();
    if (n == 0) {
        *value = Transform::kZero;
        contribution[0] = contribution[1] = 0.0f;
        return;
    }
    if (n == 1) {
        // One entry (a joint driven by one animation): the general mix below
        // reduces to the entry's own value, weighed as there.
        AnimationMixerValueInfo* e = mixer->mActiveValues.head();
        PlaybackController* c = e->mpController;
        const float w = c->mCachedMixerContribution * e->mContribution;
        contribution[0] = contribution[1] = 0.0f;
        if (w <= 0.0f || !e->mpValue || (e->mpValue->mFlags & AnimationValueInterfaceBase::eSkip)) return;
        Transform t = Transform::kZero;
        float cv[2] = {0.0f, 0.0f};
        ComputeJointValue(e->mpValue, &t, cv, c->mCachedTime, c->mCachedMixerContribution);
        const float ct = w * cv[0], cr = w * cv[1];
        const float kt = ct / std::max(ct, 0.000001f), kr = cr / std::max(cr, 0.000001f);
        value->mTrans = t.mTrans * kt;
        value->mRot = Quaternion(t.mRot.x * kr, t.mRot.y * kr, t.mRot.z * kr, t.mRot.w * kr);
        contribution[0] = ct;
        contribution[1] = cr;
        return;
    }
    AnimScratch scratch(sizeof(Record) * 2 * (size_t)n);
    Record* kept = scratch.As<Record>();
    Record* groups = kept + n;
    int numKept = 0, numGroups = 0;
    float sumT = 0.0f, sumR = 0.0f, maxT = 0.0f, maxR = 0.0f;

    auto closeGroup = [&]() {
        Record& g = groups[numGroups++];
        g = Record{Transform::kZero, 0.0f, 0.0f};
        for (int i = 0; i < numKept; ++i) {
            const Record& k = kept[i];
            g.mValue.mTrans += k.mValue.mTrans * (k.mContribution / std::max(sumT, 0.000001f));
            AnimMixerScaledAccumulate(g.mValue.mRot, k.mValue.mRot, k.mRotContribution / std::max(sumR, 0.000001f));
            g.mContribution = std::max(g.mContribution, k.mContribution);
            g.mRotContribution = std::max(g.mRotContribution, k.mRotContribution);
        }
        numKept = 0;
        sumT = sumR = 0.0f;
        maxT = std::max(maxT, g.mContribution);
        maxR = std::max(maxR, g.mRotContribution);
    };

    bool stopped = false;
    int priority = mixer->mActiveValues.head()->mpController->mPriority;
    for (AnimationMixerValueInfo* e = mixer->mActiveValues.head(); e; e = mixer->mActiveValues.next(e)) {
        PlaybackController* c = e->mpController;
        if (c->mPriority != priority) {
            if (numKept > 0) {
                closeGroup();
                if (maxT > 0.99999f && maxR > 0.99999f) { stopped = true; break; }
            }
            priority = c->mPriority;
            numKept = 0;
            sumT = sumR = 0.0f;
        }
        const float w = c->mCachedMixerContribution * e->mContribution;
        if (w <= 0.0f || !e->mpValue || (e->mpValue->mFlags & AnimationValueInterfaceBase::eSkip)) continue;
        Record& r = kept[numKept];
        r = Record{Transform::kZero, 0.0f, 0.0f};
        float cv[2] = {0.0f, 0.0f};
        ComputeJointValue(e->mpValue, &r.mValue, cv, c->mCachedTime, c->mCachedMixerContribution);
        r.mContribution = w * cv[0];
        r.mRotContribution = w * cv[1];
        sumT += r.mContribution;
        sumR += r.mRotContribution;
        ++numKept;
    }
    if (!stopped && numKept > 0) closeGroup();

    if (numGroups > 0) {
        *value = groups[numGroups - 1].mValue;
        for (int g = numGroups - 2; g >= 0; --g) {
            const Record& r = groups[g];
            const float tt = r.mContribution / std::max(maxT, 0.000001f);
            const float tr = r.mRotContribution / std::max(maxR, 0.000001f);
            value->mTrans = value->mTrans + (r.mValue.mTrans - value->mTrans) * tt;
            Quaternion q;
            value->mRot.NLerp(r.mValue.mRot, tr, q);
            value->mRot = q;
        }
    }
    contribution[0] = maxT;
    contribution[1] = maxR;
}
