// The result of one path search: straight pieces from the walker's start to
// its end, the triangles they cross, and the points asked for and found.
// Walkers sample it by distance travelled.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/Set.h"
#include "Foundation/Vector.h"
#include "Movement/WalkBoxes.h"
#include "ObjectModel/Handle.h"

// A piece of a route; the only kind is the straight PathSegment.
class PathBase : public ListNode<PathBase, 0> {
public:
    virtual ~PathBase() = default;
    virtual Vector3 GetStart() const = 0;
    virtual Vector3 GetEnd() const = 0;
    virtual float   GetLength() const = 0;
    // The point at distance d from the start, clamped to the piece.
    virtual Vector3 GetPosition(float d) const = 0;
};

class PathSegment : public PathBase {
public:
    PathSegment() = default;
    // Length is taken from the two points.
    PathSegment(const Vector3& start, const Vector3& end, int triangle)
        : mTriangle(triangle), mLength(start.Distance(end)), mStart(start), mEnd(end) {}

    Vector3 GetStart() const override { return mStart; }
    Vector3 GetEnd() const override { return mEnd; }
    float   GetLength() const override { return mLength; }
    Vector3 GetPosition(float d) const override;

    int     mTriangle = -1;
    float   mLength = 0.0f;
    Vector3 mStart;
    Vector3 mEnd;
};

class WalkPath {
public:
    WalkPath() = default;
    WalkPath(const WalkPath&) = delete;
    WalkPath& operator=(const WalkPath&) = delete;
    ~WalkPath();

    // Deletes the pieces and empties the triangle set; the handle and the
    // recorded points stay.
    void    Clear();
    float   GetLength() const;
    // The point at distance d along the route; past the end, the end; no
    // pieces, the zero vector.
    Vector3 GetPosition(float d) const;
    // The end found is within 0.01 of the end asked for.
    bool    PathReachedRequestedDestination() const;

    Handle<WalkBoxes>              mhWalkBoxes;
    LinkedListBase<PathBase, 0>    mPath;
    Set<int>                       mTriangles;
    Vector3                        mRequestedStart;
    Vector3                        mRequestedEnd;
    Vector3                        mStart;
    Vector3                        mEnd;
};

// A path mover's Ptr<WalkPath> does not count: the mover deletes its path.
inline void PtrModifyRefCount(WalkPath*, int) {}
