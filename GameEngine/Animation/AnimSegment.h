// The segment rule keyframed values, compressed key lists and delta streams
// share: stepped, straight, or a Catmull-Rom curve whose outer control points
// the two keys' tangent modes choose.
#pragma once

#include <type_traits>

#include "Animation/CatmullRomCurve.h"

// Tangent modes as keyframed values number them (compressed codes are one less).
enum { eSegmentStepped = 1, eSegmentKnot = 2, eSegmentSmooth = 3, eSegmentFlat = 4 };

// The value between keys lo and hi = lo + 1 at parameter u; prev and next are
// the neighbouring keys (lo and hi themselves at the ends of the list).
template <class T>
T AnimEvaluateSegment(const T& prev, const T& v1, const T& v2, const T& next, int mLo, int mHi, float u) {
    if (mLo == eSegmentKnot && mHi == eSegmentKnot) return AnimBlend(v1, v2, u);
    if (mLo == eSegmentStepped) return v1;
    const T p0 = mLo == eSegmentFlat ? v2 : mLo == eSegmentSmooth ? prev : AnimBlend(v2, v1, 2.0f);
    const T p3 = mHi == eSegmentFlat ? v1 : mHi == eSegmentSmooth ? next : AnimBlend(v1, v2, 2.0f);
    T value = CatmullRomCurve<T>(p0, v1, v2, p3).GetPoint(u);
    if constexpr (std::is_same_v<T, Quaternion>) value.Normalize();
    else if constexpr (std::is_same_v<T, Transform>) value.mRot.Normalize();
    else if constexpr (IsVertexSample<T>::value) value.FinalizeMix();   // normals back to unit length
    return value;
}
