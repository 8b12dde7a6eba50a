// Transform composition, inversion and point mapping.
#include "Foundation/Transform.h"

Transform Transform::operator*(const Transform& b) const {
    return {mRot * b.mRot, b.mTrans * mRot + mTrans};
}

Transform Transform::operator/(const Transform& b) const {
    return {mRot / b.mRot, (mTrans - b.mTrans) / b.mRot};
}

Transform Transform::operator~() const {
    const Quaternion inv = mRot.Conjugate();
    return {inv, -mTrans * inv};
}

Transform& Transform::operator+=(const Transform& b) {
    mRot.x += b.mRot.x;
    mRot.y += b.mRot.y;
    mRot.z += b.mRot.z;
    mRot.w += b.mRot.w;
    mTrans += b.mTrans;
    return *this;
}

Vector3 operator*(const Vector3& p, const Transform& t) {
    return p * t.mRot + t.mTrans;
}

Vector3 operator/(const Vector3& p, const Transform& t) {
    return (p - t.mTrans) / t.mRot;
}
