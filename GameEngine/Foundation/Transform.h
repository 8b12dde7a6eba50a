// Transform {mRot, mTrans}: a rotation followed by a translation, seven floats.
// A point maps as p * T: turned by mRot, then moved by mTrans.
#pragma once

#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"

class Transform {
public:
    Quaternion mRot;
    Vector3    mTrans;

    static const Transform kIdentity;  // identity rotation, zero translation
    static const Transform kZero;      // all seven floats 0, the rotation too

    constexpr Transform() = default;
    constexpr Transform(const Quaternion& rot, const Vector3& trans) : mRot(rot), mTrans(trans) {}

    // A * B applies B first, then A.
    Transform operator*(const Transform& b) const;
    Transform& operator*=(const Transform& b) { return *this = *this * b; }
    // A / B is A expressed relative to B, so that B * (A / B) == A.
    Transform operator/(const Transform& b) const;
    // The inverse: T * ~T is the identity.
    Transform operator~() const;
    // Adds all seven floats; the rotation is not renormalised.
    Transform& operator+=(const Transform& b);

    constexpr bool operator==(const Transform& b) const { return mRot == b.mRot && mTrans == b.mTrans; }
    constexpr bool operator!=(const Transform& b) const { return !(*this == b); }
};

inline constexpr Transform Transform::kIdentity{Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f)};
inline constexpr Transform Transform::kZero{Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};

// A point mapped by the transform (turn, then move), and back into its local space.
Vector3 operator*(const Vector3& p, const Transform& t);
Vector3 operator/(const Vector3& p, const Transform& t);
