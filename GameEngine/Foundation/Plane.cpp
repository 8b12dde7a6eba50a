// Plane transformation and line intersection.
#include "Foundation/Plane.h"

void Plane::TransformBy(const Transform& t) {
    const Vector3 p = (mNormal * -mD) * t;
    mNormal = mNormal * t.mRot;
    mD = -Dot(mNormal, p);
}

bool Plane::RayIntersect(const Vector3& o, const Vector3& v, Vector3& out) const {
    const float nv = Dot(mNormal, v);
    if (nv == 0.0f) return false;
    out = o - v * ((Dot(mNormal, o) + mD) / nv);
    return true;
}
