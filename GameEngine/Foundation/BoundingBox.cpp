// BoundingBox growth, corners and intersection tests.
#include "Foundation/BoundingBox.h"

#include <algorithm>
#include <cmath>

void BoundingBox::AddPoint(const Vector3& p) {
    for (int i = 0; i < 3; ++i) {
        mMin[i] = std::min(mMin[i], p[i]);
        mMax[i] = std::max(mMax[i], p[i]);
    }
}

void BoundingBox::GetCorner(int i, Vector3* out) const {
    *out = {(i & 1) ? mMin.x : mMax.x, (i & 2) ? mMin.y : mMax.y, (i & 4) ? mMin.z : mMax.z};
}

void BoundingBox::GetCorners(Vector3* out) const {
    for (int i = 0; i < 8; ++i) GetCorner(i, &out[i]);
}

bool BoundingBox::PointInBox(const Vector3& p) const {
    return p.x >= mMin.x && p.x <= mMax.x && p.y >= mMin.y && p.y <= mMax.y && p.z >= mMin.z && p.z <= mMax.z;
}

bool BoundingBox::CollideWithLine(const Vector3& a, const Vector3& b) const {
    float t;
    return CollideWithLine(a, b, &t, nullptr);
}

bool BoundingBox::CollideWithLine(const Vector3& a, const Vector3& b, float* t) const {
    return CollideWithLine(a, b, t, nullptr);
}

// Both ends beyond the same face: the segment cannot reach the box.
static bool SameOutsideSide(const BoundingBox& box, const Vector3& a, const Vector3& b) {
    for (int i = 0; i < 3; ++i) {
        if (a[i] < box.mMin[i] && b[i] < box.mMin[i]) return true;
        if (a[i] > box.mMax[i] && b[i] > box.mMax[i]) return true;
    }
    return false;
}

bool BoundingBox::CollideWithLine(const Vector3& a, const Vector3& b, float* t, Vector3* entry) const {
    float frac;
    if (PointInBox(a)) {
        frac = 0.0f;
    } else if (SameOutsideSide(*this, a, b)) {
        return false;
    } else if (PointInBox(b)) {
        frac = 1.0f;
    } else {
        // Slabs: the latest entry and the earliest exit over the three axes.
        float enter = 0.0f, leave = 1.0f;
        const Vector3 d = b - a;
        for (int i = 0; i < 3; ++i) {
            if (d[i] == 0.0f) {
                if (a[i] < mMin[i] || a[i] > mMax[i]) return false;
                continue;
            }
            float t0 = (mMin[i] - a[i]) / d[i];
            float t1 = (mMax[i] - a[i]) / d[i];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter > leave) return false;
        }
        frac = enter;
    }
    if (t) *t = frac;
    if (entry) *entry = a + (b - a) * frac;
    return true;
}

// Projections of the triangle (relative to the box centre) and of the box's
// half extents on one axis; separated when the intervals do not meet.
static bool SeparatedOn(const Vector3& axis, const Vector3 v[3], const Vector3& half) {
    const float p0 = Dot(v[0], axis), p1 = Dot(v[1], axis), p2 = Dot(v[2], axis);
    const float r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
}

bool BoundingBox::CollideWithTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const {
    const Vector3 centre = Center(), half = Extents();
    const Vector3 v[3] = {a - centre, b - centre, c - centre};
    const Vector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const Vector3 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& axis : boxAxes)
        if (SeparatedOn(axis, v, half)) return false;
    if (SeparatedOn(edges[0] ^ edges[1], v, half)) return false;
    for (const Vector3& box : boxAxes)
        for (const Vector3& edge : edges)
            if (SeparatedOn(box ^ edge, v, half)) return false;
    return true;
}
