// The Catmull-Rom segment from P1 to P2 with P0 and P3 as neighbours, for each
// animated type: a cubic for the arithmetic types, the nested NLerp pyramid for
// rotations, and a choice of control point for the types that cannot blend.
#pragma once

#include <type_traits>

#include "Animation/AnimBlend.h"
#include "Animation/PhonemeKey.h"
#include "Animation/Q5VertexBufferSample.h"

template <class T>
class Curve {
public:
    T c0{}, c1{}, c2{}, c3{};
};

namespace CurveDetail {
inline float Clamp01(float s) { return s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s); }
inline float C0(float p0, float p1, float p2, float p3) { return p1 * 1.5f + p0 * -0.5f + p2 * -1.5f + p3 * 0.5f; }
inline float C1(float p0, float p1, float p2, float p3) { return p0 + p1 * -2.5f + p2 * 2.0f + p3 * -0.5f; }
inline float C2(float p0, float p1, float p2, float p3) { return p1 * 0.0f + p0 * -0.5f + p2 * 0.5f + p3 * 0.0f; }
inline float C3(float p0, float p1, float p2, float p3) { return p1 + p0 * 0.0f + p2 * 0.0f + p3 * 0.0f; }
inline float Poly(float c0, float c1, float c2, float c3, float u) { return c3 + u * (c2 + u * (c1 + u * c0)); }

// Each float channel of the arithmetic types, by index.
template <class T> constexpr int Channels() {
    if constexpr (std::is_same_v<T, Vector3>) return 3;
    else if constexpr (std::is_same_v<T, Color>) return 4;
    else return 1;
}
template <class T> float& Channel(T& v, int i) {
    if constexpr (std::is_same_v<T, float>) return v;
    else if constexpr (std::is_same_v<T, Vector3>) return v[i];
    else return (&v.r)[i];
}
inline Quaternion N(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion out;
    a.NLerp(b, t, out);
    return out;
}
}  // namespace CurveDetail

template <class T>
class CatmullRomCurve : public Curve<T> {
public:
    CatmullRomCurve() = default;
    CatmullRomCurve(const T& p0, const T& p1, const T& p2, const T& p3) { Setup(p0, p1, p2, p3); }

    void Setup(const T& p0, const T& p1, const T& p2, const T& p3) {
        using namespace CurveDetail;
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Vector3> || std::is_same_v<T, Color>) {
            for (int i = 0; i < Channels<T>(); ++i) {
                const float a = Channel(const_cast<T&>(p0), i), b = Channel(const_cast<T&>(p1), i);
                const float c = Channel(const_cast<T&>(p2), i), d = Channel(const_cast<T&>(p3), i);
                Channel(this->c0, i) = C0(a, b, c, d);
                Channel(this->c1, i) = C1(a, b, c, d);
                Channel(this->c2, i) = C2(a, b, c, d);
                Channel(this->c3, i) = C3(a, b, c, d);
            }
        } else if constexpr (std::is_same_v<T, int>) {
            const float a = (float)p0, b = (float)p1, c = (float)p2, d = (float)p3;
            this->c0 = (int)C0(a, b, c, d);
            this->c1 = (int)C1(a, b, c, d);
            this->c2 = (int)C2(a, b, c, d);
            this->c3 = (int)C3(a, b, c, d);
        } else if constexpr (std::is_same_v<T, bool>) {
            const float a = p0 ? 1.0f : 0.0f, b = p1 ? 1.0f : 0.0f, c = p2 ? 1.0f : 0.0f, d = p3 ? 1.0f : 0.0f;
            this->c0 = C0(a, b, c, d) != 0.0f;
            this->c1 = C1(a, b, c, d) != 0.0f;
            this->c2 = C2(a, b, c, d) != 0.0f;
            this->c3 = C3(a, b, c, d) != 0.0f;
        } else if constexpr (std::is_same_v<T, Transform>) {
            mRot.Setup(p0.mRot, p1.mRot, p2.mRot, p3.mRot);
            mTrans.Setup(p0.mTrans, p1.mTrans, p2.mTrans, p3.mTrans);
        } else if constexpr (IsHandle<T>::value) {
            this->c0 = this->c1 = this->c2 = this->c3 = p3;
        } else if constexpr (IsVertexSample<T>::value) {
            // Vertex data is shared, not curved: every slot refers to P0's.
            this->c0 = this->c1 = this->c2 = this->c3 = p0;
        } else if constexpr (std::is_same_v<T, PhonemeKey>) {
            // A key inside a curved segment is the neutral key, whatever the points.
            this->c0 = this->c1 = this->c2 = this->c3 = PhonemeKey::kNeutralPhoneme;
        } else {
            // Quaternion, String, ScriptEnum, AnimOrChore: the control points themselves.
            this->c0 = p0;
            this->c1 = p1;
            this->c2 = p2;
            this->c3 = p3;
        }
    }

    T GetPoint(float s) const {
        using namespace CurveDetail;
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Vector3> || std::is_same_v<T, Color>) {
            const float u = Clamp01(s);
            T out = this->c3;
            for (int i = 0; i < Channels<T>(); ++i)
                Channel(out, i) = Poly(Channel(const_cast<T&>(this->c0), i), Channel(const_cast<T&>(this->c1), i),
                                       Channel(const_cast<T&>(this->c2), i), Channel(const_cast<T&>(this->c3), i), u);
            return out;
        } else if constexpr (std::is_same_v<T, int>) {
            return (int)Poly((float)this->c0, (float)this->c1, (float)this->c2, (float)this->c3, Clamp01(s));
        } else if constexpr (std::is_same_v<T, bool>) {
            return Poly(this->c0, this->c1, this->c2, this->c3, Clamp01(s)) != 0.0f;
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            const float u = Clamp01(s);
            const Quaternion a1 = N(this->c0, this->c1, u + 1.0f);
            const Quaternion a2 = N(this->c1, this->c2, u);
            const Quaternion a3 = N(this->c2, this->c3, u - 1.0f);
            const Quaternion b1 = N(a1, a2, (u + 1.0f) * 0.5f);
            const Quaternion b2 = N(a2, a3, u * 0.5f);
            return N(b1, b2, u);
        } else if constexpr (std::is_same_v<T, Transform>) {
            return Transform(mRot.GetPoint(s), mTrans.GetPoint(s));
        } else if constexpr (IsHandle<T>::value) {
            return this->c3;
        } else if constexpr (IsVertexSample<T>::value) {
            return this->c0;
        } else if constexpr (std::is_same_v<T, PhonemeKey>) {
            return PhonemeKey::kNeutralPhoneme;
        } else {
            return s < 0.5f ? this->c1 : this->c2;
        }
    }

private:
    // The Transform curve is a rotation curve and a translation curve.
    struct Empty {};
    [[no_unique_address]] std::conditional_t<std::is_same_v<T, Transform>, CatmullRomCurve<Quaternion>, Empty> mRot;
    [[no_unique_address]] std::conditional_t<std::is_same_v<T, Transform>, CatmullRomCurve<Vector3>, Empty> mTrans;
};
