// Walk paths: sampling a route by distance travelled.
#include "Movement/WalkPath.h"

#include "Foundation/Geometry.h"

Vector3 PathSegment::GetPosition(float d) const {
    // A zero-length segment gives 0/0, which clamps to its start.
    const float t = Clamp(d / mLength, 0.0f, 1.0f);
    return mStart + (mEnd - mStart) * t;
}

WalkPath::~WalkPath() { mPath.clear_and_delete(); }

void WalkPath::Clear() {
    mTriangles.clear();
    mPath.clear_and_delete();
}

float WalkPath::GetLength() const {
    float total = 0.0f;
    for (PathBase* p : mPath) total += p->GetLength();
    return total;
}

Vector3 WalkPath::GetPosition(float d) const {
    for (PathBase* p : mPath) {
        if (d <= p->GetLength()) return p->GetPosition(d);
        d -= p->GetLength();
    }
    return mPath.tail() ? mPath.tail()->GetEnd() : Vector3::Zero;
}

bool WalkPath::PathReachedRequestedDestination() const { return mRequestedEnd.Distance(mEnd) < 0.01f; }
