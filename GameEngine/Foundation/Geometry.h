// Geometry helpers: placed-box overlap and containment, nearest points on
// segments, point-line distance, normals as spherical angles, Clamp and Within.
#pragma once

#include "Foundation/BoundingBox.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"

// Whether two boxes, each placed by its transform, overlap (separating axes
// over both boxes' face normals and the cross products of their edges).
bool IsOverlapping(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb);
// Whether the first placed box holds all eight corners of the second.
bool IsContaining(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb);

// The point of segment a-b nearest to p (a or b when p projects outside).
Vector3 SegPointNearestPoint(const Vector3& a, const Vector3& b, const Vector3& p);
// The points of segments a0-a1 and b0-b1 nearest each other: the closest-point
// parameters of the two lines, each clamped to 0..1. Either output may be null.
void SegSegNearestPoints(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1,
                         Vector3* outA, Vector3* outB);
// Distance of p from the infinite line through a and b (from a when a == b).
float PointLineDist(const Vector3& a, const Vector3& b, const Vector3& p);

// (theta, phi): theta = atan2(y, x) (0 when x and y are 0), phi = acos(z).
// An invalid (NaN) normal gives (0, 0) and is reported, at most 50 times a run.
Vector2 NormalToSpherical(const Vector3& n);
// (cos theta sin phi, sin theta sin phi, cos phi).
Vector3 SphericalToNormal(const Vector2& angles);

// Batched forms for the mesh decoders, several values at a time where SSE2 is
// (eight where the processor has AVX2, with the same results), within about
// 2e-7 of the functions above (exactly them with the library set, or without
// SSE2); deterministic, whatever the count or position in the batch.
// count (theta, phi) pairs to count normals of 3 floats, packed.
void SphericalToNormals(const float* angles, int count, float* normals);
// count directions given by components (x[i], y[i], z[i]), of any length, to
// (theta, phi) pairs: the direction is normalised first; a zero or NaN length
// gives (0, 0), x = y = 0 gives theta 0, z at or past +-1 gives phi 0 or pi.
// Not reported (no console message).
void DirectionsToSpherical(const float* x, const float* y, const float* z, int count, float* angles);
// With true, the batched forms call the C library's functions one value at a
// time (the reference the vectorised ones are checked against). Off by default.
void SetSphericalBatchLibrary(bool library);

// max(x, lo), then min with hi; a NaN value gives lo.
template <class T>
T Clamp(const T& x, const T& lo, const T& hi) {
    const T v = (x > lo) ? x : lo;
    return (v < hi) ? v : hi;
}

// lo <= v <= hi.
template <class T>
bool Within(const T& v, const T& lo, const T& hi) {
    return lo <= v && v <= hi;
}
