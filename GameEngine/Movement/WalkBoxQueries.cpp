// Walk-box queries: points in and on triangles, the walk-box point above or
// below a point, ray hits, and where a route crosses a gate edge. All of them
// can shrink the walkable area by a walker's radius.
#include "Movement/WalkBoxes.h"

#include <cfloat>
#include <cmath>

#include "Foundation/Geometry.h"
#include "Foundation/Plane.h"

bool WalkBoxes::GetPointOnTri(int tri, const Vector3& p, float radius, Vector3* out) const {
    if (!IsValidTri(tri) || mTris[tri].mFlags.Test(eTriBad)) return false;
    const Plane plane = GetTriPlane(tri);
    // A zero-area triangle that is not flagged bad (a repeated first corner,
    // or the first corner between the others on a line) has no plane: every
    // side test would pass and it would hold every point in space.
    if (plane.mNormal.LengthSquared() == 0.0f) return false;
    const Vector3& n = plane.mNormal;
    const Vector3 q = p - n * plane.Distance(p);
    const Vector3 c[3] = {GetShrunkCorner(tri, 0, radius), GetShrunkCorner(tri, 1, radius),
                          GetShrunkCorner(tri, 2, radius)};
    bool outside = false;
    Vector3 best;
    float bestDist = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const Vector3& a = c[k];
        const Vector3& b = c[(k + 1) % 3];
        if (Dot((b - a) ^ (q - a), n) >= -1e-5f) continue;
        if (!out) return false;
        const Vector3 s = SegPointNearestPoint(a, b, q);
        const float d = s.Distance(q);
        if (!outside || d < bestDist) {
            best = s;
            bestDist = d;
        }
        outside = true;
    }
    if (out) *out = outside ? best : q;
    return true;
}

int WalkBoxes::GetTriangleContainingPoint(const Vector3& p) const {
    for (int t = 0; t < mTris.GetSize(); ++t)
        if (GetPointOnTri(t, p, 0.0f, nullptr)) return t;
    return -1;
}

bool WalkBoxes::GetPointOnWalkBoxes(const Vector3& p, float radius, Vector3* out, bool includeDisabled,
                                    float height) const {
    if (mTris.GetSize() == 0) return false;
    if (height != -1.0f)
        return IntersectsWalkBoxes(p + Vector3(0.0f, height, 0.0f), -Vector3::Up, 0.0f, out, false, height);
    Vector3 best = p;
    bool found = false;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        if (!includeDisabled && mTris[t].mFlags.Test(eTriClosed)) continue;
        const Plane plane = GetTriPlane(t);
        for (const Vector3& dir : {Vector3::Down, Vector3::Up}) {
            Vector3 hit;
            if (!plane.RayIntersect(p, dir, hit)) continue;
            Vector3 q;
            if (!GetPointOnTri(t, hit, radius, &q)) continue;
            const float d = q.Distance(hit);
            if (d < 1e-5f) {
                if (out) *out = q;
                return true;
            }
            // Measured against the plane hit, as the walk boxes have always
            // compared their candidates.
            if (!found || d < hit.Distance(best)) {
                best = q;
                found = true;
            }
        }
    }
    if (out) *out = best;
    return false;
}

bool WalkBoxes::IntersectsWalkBoxes(const Vector3& origin, Vector3 dir, float radius, Vector3* out,
                                    bool includeDisabled, float height) const {
    if (mTris.GetSize() == 0) return false;
    // The query point of a height window; a hit further than the height
    // from it is not on these walk boxes.
    auto outsideWindow = [&](const Vector3& hit) {
        return height != -1.0f && height < std::fabs(origin.y - height - hit.y);
    };
    auto distance = [&](const Vector3& q, const Vector3& hit) {
        return height == -1.0f ? q.Distance(hit) : q.DistanceXZ(hit);
    };
    Vector3 hit;
    GetTriPlane(0).RayIntersect(origin, dir, hit);
    Vector3 best;
    GetPointOnTri(0, hit, radius, &best);
    float bestDist = outsideWindow(hit) ? FLT_MAX : distance(best, hit);
    for (int t = 1; t < mTris.GetSize(); ++t) {
        if (!includeDisabled && mTris[t].mFlags.Test(eTriClosed)) continue;
        GetTriPlane(t).RayIntersect(origin, dir, hit);
        Vector3 q;
        GetPointOnTri(t, hit, radius, &q);
        if (outsideWindow(hit)) continue;
        const float d = distance(q, hit);
        if (d == FLT_MAX) continue;
        if (d < 1e-5f) {
            if (out) *out = q;
            return true;
        }
        if (d < bestDist) {
            best = q;
            bestDist = d;
        }
    }
    if (out) *out = best;
    return false;
}

Vector3 WalkBoxes::GetGatePoint(int tri, int edge, float radius, const Vector3& from, const Vector3& to) const {
    if (!IsValidTri(tri) || edge < 0 || edge > 2) return from;
    const Vector3& s = mVerts[GetTriEdgeStartIndex(tri, edge)].mPos;
    const Vector3& e = mVerts[GetTriEdgeEndIndex(tri, edge)].mPos;
    // Shrunk at both ends along the edge; an edge shorter than twice the
    // radius comes out reversed and is used so.
    const Vector3 u = (e - s).Normalized(radius);
    Vector3 gate;
    SegSegNearestPoints(s + u, e - u, from, to, &gate, nullptr);
    return gate;
}
