// Path finding over walk boxes: a best-first search across the triangle
// adjacency in which every step crosses one gate edge at one point, so the
// route is the polyline through the gate points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"

namespace {

struct SearchElement {
    int     mFromTri;
    int     mToTri;
    int     mParent;     // index of the element before, -1 at the start
    float   mCost;
    float   mEstimate;
    Vector3 mGatePoint;
};

uint32_t Bits(float f) {
    uint32_t k;
    std::memcpy(&k, &f, sizeof k);
    return k;
}

// An open element's place in the open list: its cost + estimate, then the
// order of entry. The values are finite and not negative, so their bits
// order as the values do and one integer compare orders both.
using OpenKey = uint64_t;
OpenKey MakeKey(float f, int e) { return uint64_t(Bits(f + 0.0f)) << 32 | uint32_t(e); }   // -0 is +0
uint32_t ValueOf(OpenKey k) { return uint32_t(k >> 32); }
int ElementOf(OpenKey k) { return int(uint32_t(k)); }

// The buffers of a search, kept between searches so that one costs no
// allocation once they have grown.
struct SearchScratch {
    std::vector<SearchElement> mElements;
    // Open elements as keys in a 4-ary min-heap: half the depth of a binary
    // one. The keys are distinct, so the order is total and any heap pops
    // the same sequence.
    std::vector<OpenKey> mHeap;
    std::vector<int> mRouteTris;
    std::vector<uint32_t> mRouteMarks;
    uint32_t mRouteMark = 1;
    // Per triangle, kVisited and kClosed: its flags as the search reads them,
    // one byte each so that the neighbour tests stay in the nearest cache.
    std::vector<uint8_t> mState;
    enum : uint8_t { kVisited = 1, kClosed = 2 };

    void Push(OpenKey k) {
        size_t i = mHeap.size();
        mHeap.emplace_back();
        while (i > 0) {
            const size_t up = (i - 1) / 4;
            if (!(k < mHeap[up])) break;
            mHeap[i] = mHeap[up];
            i = up;
        }
        mHeap[i] = k;
    }
    // The hole left by the top goes down the smaller children to a leaf, then
    // the last element rises from there: the descent needs no comparison
    // with it, and it seldom rises far, as it came from the bottom.
    OpenKey Pop() {
        const OpenKey top = mHeap[0];
        const OpenKey last = mHeap.back();
        mHeap.pop_back();
        const size_t n = mHeap.size();
        if (n == 0) return top;
        OpenKey* h = mHeap.data();
        size_t i = 0;
        for (;;) {
            const size_t c = 4 * i + 1;
            if (c + 3 < n) {
                // Indices picked by arithmetic on the comparisons, not by
                // branches the processor would have to guess.
                const size_t m01 = c + size_t(h[c + 1] < h[c]);
                const size_t m23 = c + 2 + size_t(h[c + 3] < h[c + 2]);
                const size_t m = m01 ^ ((m01 ^ m23) & (size_t(0) - size_t(h[m23] < h[m01])));
                h[i] = h[m];
                i = m;
                continue;
            }
            if (c < n) {
                size_t m = c;
                for (size_t k = c + 1; k < n; ++k) m = h[k] < h[m] ? k : m;
                h[i] = h[m];
                i = m;
            }
            break;
        }
        while (i > 0) {
            const size_t up = (i - 1) / 4;
            if (!(last < h[up])) break;
            h[i] = h[up];
            i = up;
        }
        h[i] = last;
        return top;
    }
    // The elements made by the last expansion (at most three), not yet in
    // the heap: the next element taken is often one of them, as a step
    // towards the destination keeps cost + estimate, and it then never goes
    // through the heap.
    OpenKey mNew[3];
    int mNewCount = 0;

    void Add(OpenKey k) { mNew[mNewCount++] = k; }
    bool Empty() const { return mNewCount == 0 && mHeap.empty(); }
    // The open element of the smallest key, out of the new ones and the
    // heap; the other new ones go into the heap.
    //
    // The open list refuses a value already open. Rather than look every
    // value up as it comes, all are entered and the refused ones dropped
    // here: an element of the value just taken that is still open was
    // entered after it (its key is larger) while it was open, so it is one
    // the list would have refused, and all of them are at the top now.
    OpenKey Take() {
        int best = -1;
        for (int k = 0; k < mNewCount; ++k)
            if (best < 0 || mNew[k] < mNew[best]) best = k;
        OpenKey top;
        if (best >= 0 && (mHeap.empty() || mNew[best] < mHeap[0])) {
            top = mNew[best];
            mNew[best] = mNew[--mNewCount];
        } else {
            top = Pop();
        }
        for (int k = 0; k < mNewCount; ++k) Push(mNew[k]);
        mNewCount = 0;
        while (!mHeap.empty() && ValueOf(mHeap[0]) == ValueOf(top)) [[unlikely]]
            Pop();
        return top;
    }
    void Reset() {
        mNewCount = 0;
        mHeap.clear();
        mElements.clear();
        mRouteTris.clear();
    }
};

// One per thread: a search never runs inside another on the same thread.
SearchScratch& Scratch() {
    static thread_local SearchScratch sScratch;
    return sScratch;
}

// The pieces and the triangle set of a path's previous route, reused for the
// new one so that a walker searching again allocates only what its route
// grows by, and a set that stays the same is not rebuilt. The pieces stay in
// the path and are written over in place; a search that writes no route
// leaves the path without pieces and the set empty.
class RouteParts {
public:
    explicit RouteParts(WalkPath& path) : mPath(path) {
        for (PathBase* p = path.mPath.head(); p;) {
            PathBase* next = path.mPath.next(p);
            if (typeid(*p) != typeid(PathSegment)) {
                path.mPath.remove_linked(p);
                delete p;
            }
            p = next;
        }
    }
    RouteParts(const RouteParts&) = delete;
    RouteParts& operator=(const RouteParts&) = delete;
    ~RouteParts() {
        if (mWritten) return;
        mPath.mTriangles.clear();
        mPath.mPath.clear_and_delete();
    }
    // Makes the path hold n pieces and gives the last: the route is written
    // from its end, each piece before the one written last (Before).
    PathSegment* Pieces(int n) {
        while (mPath.mPath.size() > n) delete mPath.mPath.pop_back();
        while (mPath.mPath.size() < n) mPath.mPath.push_back(new PathSegment());
        return static_cast<PathSegment*>(mPath.mPath.tail());
    }
    static PathSegment* Before(PathSegment* seg) { return static_cast<PathSegment*>(LinkedListBase<PathBase, 0>::prev(seg)); }
    static void Write(PathSegment* seg, const Vector3& start, const Vector3& end, int tri) {
        seg->mTriangle = tri;
        seg->mLength = start.Distance(end);
        seg->mStart = start;
        seg->mEnd = end;
    }
    // Makes the set hold exactly these triangles (any order, repeats
    // allowed), keeping the nodes of those it held already. marks holds a
    // mark per triangle (grown here) and mark the next unused value: a
    // triangle of the route is marked mark, one the set holds mark + 1, so
    // neither list needs sorting.
    void Triangles(const std::vector<int>& tris, std::vector<uint32_t>& marks, uint32_t& mark) {
        if (mark > 0xFFFFFFF0u) {
            std::fill(marks.begin(), marks.end(), 0u);
            mark = 1;
        }
        const uint32_t inRoute = mark, inSet = mark + 1;
        mark += 2;
        size_t distinct = 0;
        for (int t : tris) {
            if (size_t(t) >= marks.size()) marks.resize(size_t(t) + 1, 0u);
            if (marks[size_t(t)] != inRoute) marks[size_t(t)] = inRoute, ++distinct;
        }
        Set<int>& set = mPath.mTriangles;
        size_t kept = 0;
        for (auto it = set.begin(); it != set.end();) {
            if (size_t(*it) < marks.size() && marks[size_t(*it)] == inRoute) {
                marks[size_t(*it)] = inSet;
                ++kept;
                ++it;
            } else {
                it = set.erase(it);
            }
        }
        if (kept < distinct)
            for (int t : tris)
                if (marks[size_t(t)] == inRoute) {
                    set.insert(t);
                    marks[size_t(t)] = inSet;
                }
        mWritten = true;
    }
    // A nested search takes over the path: it writes or clears the pieces
    // and the set itself.
    void HandOver() { mWritten = true; }

private:
    WalkPath& mPath;
    bool mWritten = false;
};

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

// The route from one point towards the destination, the half of the nearest
// points of two segments that is the same for every gate of an expansion.
struct Leg {
    Vector3 mFrom, mDir;
    float   mDirSquared;
    Leg(const Vector3& from, const Vector3& to) : mFrom(from), mDir(to - from), mDirSquared(Dot(mDir, mDir)) {}
};

}  // namespace

namespace {

// Out of line: it runs once per edge and radius, and inline it would crowd
// the search loop.
template <class GateEdge>
__attribute__((noinline)) void MakeGateEdge(GateEdge& g, const Vector3& vs, const Vector3& ve, float radius) {
    // As GetGatePoint shrinks the edge.
    const Vector3 u = (ve - vs).Normalized(radius);
    const Vector3 a0 = vs + u, a1 = ve - u;
    g.mStart = vs;
    g.mEnd = ve;
    g.mFrom = a0;
    g.mDir = a1 - a0;
    g.mDirSquared = Dot(g.mDir, g.mDir);
    g.mRadiusBits = Bits(radius);
}

}  // namespace

// The gate edge of a triangle's edge slot shrunk by a radius, kept per slot
// and used while the edge's ends and the radius are still the same bits
// (scripts move vertices without a rebuild).
inline const WalkBoxes::GateEdge& WalkBoxes::GetGateEdge(int tri, int edge, const Vector3& vs, const Vector3& ve,
                                                         float radius) {
    GateEdge& g = mGateEdges[size_t(tri) * 3 + size_t(edge)];
    if (g.mRadiusBits != Bits(radius) || !SameBits(g.mStart, vs) || !SameBits(g.mEnd, ve)) [[unlikely]]
        MakeGateEdge(g, vs, ve, radius);
    return g;
}

namespace {

// GetGatePoint's point, SegSegNearestPoints' first half step for step (same
// operations in the same order, so the same bits) with the edge's part made
// once and the leg's part once per expansion.
Vector3 GatePoint(const Vector3& a0, const Vector3& d1, float a, const Leg& leg) {
    const Vector3 r = a0 - leg.mFrom;
    const float e = leg.mDirSquared, b = Dot(d1, leg.mDir);
    const float c = Dot(d1, r), f = Dot(leg.mDir, r);
    const float denom = a * e - b * b;
    float s = 0.0f;
    if (denom > 1e-12f * a * e && denom != 0.0f) {
        // Clamped quotients need no division: with a positive divisor the
        // quotient is at most 0 exactly when the dividend is, and at least 1
        // exactly when the dividend is at least a finite divisor.
        const float n = b * f - c * e;
        if (n <= 0.0f) s = 0.0f;
        else if (n >= denom && denom < HUGE_VALF) s = 1.0f;
        else s = n / denom;
    }
    s = Clamp(s, 0.0f, 1.0f);
    return a0 + d1 * s;
}

}  // namespace

bool WalkBoxes::FindPath(const Vector3& start, const Vector3& dest, float r, WalkPath& path, bool retry) {
    RouteParts parts(path);
    SearchScratch& s = Scratch();
    s.Reset();
    s.mState.resize(size_t(mTris.GetSize()));
    {
        uint8_t* state = s.mState.data();
        for (Tri& t : mTris) {
            t.mFlags.Clear(eTriVisited);
            *state++ = t.mFlags.Test(eTriClosed) ? SearchScratch::kClosed : 0;
        }
    }
    path.mRequestedStart = start;
    path.mRequestedEnd = dest;
    if (!IsFinite(start) || !IsFinite(dest) || !std::isfinite(r)) {
        ConsoleMessage(0) << "WalkBoxes::FindPath: \"" << mName << "\": no path between points that are not finite\n";
        return false;
    }

    auto resolve = [&](const Vector3& p, Vector3& at) {
        at = p;
        int t = GetTriangleContainingPoint(at);
        if (t < 0) {
            GetPointOnWalkBoxes(p, r, &at, false, -1.0f);
            t = GetTriangleContainingPoint(at);
        }
        return t;
    };
    Vector3 S, D;
    const int st = resolve(start, S);
    const int dt = resolve(dest, D);
    if (st < 0 || dt < 0) return false;
    path.mStart = S;
    path.mEnd = D;
    if (st == dt) {
        RouteParts::Write(parts.Pieces(1), S, D, st);
        s.mRouteTris.assign(1, st);
        parts.Triangles(s.mRouteTris, s.mRouteMarks, s.mRouteMark);
        return true;
    }

    if (mGateEdges.size() != size_t(mTris.GetSize()) * 3) mGateEdges.assign(size_t(mTris.GetSize()) * 3, GateEdge());
    std::vector<SearchElement>& elements = s.mElements;
    auto add = [&](int from, int edge, const Leg& leg, float cost, int parent) {
        const Vector3& vs = Pos(from, edge);
        const Vector3& ve = Pos(from, edge == 2 ? 0 : edge + 1);
        const GateEdge& gate = GetGateEdge(from, edge, vs, ve, r);
        const Vector3 point = GatePoint(gate.mFrom, gate.mDir, gate.mDirSquared, leg);
        const float gateCost = cost + point.Distance(leg.mFrom);
        const float estimate = D.Distance(point);
        const float f = gateCost + estimate;
        // Vertices moved by scripts are not checked: a gate whose cost is not
        // a number would break the ordering of the open list.
        if (!std::isfinite(f)) return;
        // Written field by field in place: an element built aside and copied
        // reads back stores of other widths, which stalls.
        SearchElement& e = elements.emplace_back();
        e.mFromTri = from;
        e.mToTri = mTris[from].mEdgeInfo[edge].mEdgeDest;
        e.mParent = parent;
        e.mCost = gateCost;
        e.mEstimate = estimate;
        e.mGatePoint = point;
        s.Add(MakeKey(f, int(elements.size()) - 1));
    };
    const Leg first(S, D);
    for (int j = 0; j < 3; ++j) {
        const Edge& g = mTris[st].mEdgeInfo[j];
        if (g.mEdgeFlags.Test(eEdgeHasNeighbour) && !(s.mState[size_t(g.mEdgeDest)] & SearchScratch::kClosed))
            add(st, j, first, 0.0f, -1);
    }

    int bestTri = -1;
    float bestEstimate = 1e8f;
    while (!s.Empty()) {
        const int ei = ElementOf(s.Take());
        const SearchElement& e = elements[size_t(ei)];
        mTris[e.mFromTri].mFlags.Set(eTriVisited);
        s.mState[size_t(e.mFromTri)] |= SearchScratch::kVisited;
        if (e.mEstimate <= bestEstimate) {
            bestEstimate = e.mEstimate;
            bestTri = e.mToTri;
        }
        const int t = e.mToTri;
        if (t == dt) {
            int pieces = 1;
            for (int x = ei; x >= 0; x = elements[size_t(x)].mParent) ++pieces;
            PathSegment* seg = parts.Pieces(pieces);
            RouteParts::Write(seg, e.mGatePoint, D, e.mToTri);
            s.mRouteTris.push_back(e.mToTri);
            for (int x = ei; x >= 0; x = elements[size_t(x)].mParent) {
                const SearchElement& xe = elements[size_t(x)];
                seg = RouteParts::Before(seg);
                RouteParts::Write(seg, xe.mParent >= 0 ? elements[size_t(xe.mParent)].mGatePoint : S,
                                  xe.mGatePoint, xe.mFromTri);
                s.mRouteTris.push_back(xe.mFromTri);
            }
            parts.Triangles(s.mRouteTris, s.mRouteMarks, s.mRouteMark);
            return true;
        }
        if (s.mState[size_t(t)] & SearchScratch::kClosed) continue;
        // Copied: add() may move the elements.
        const Leg leg(e.mGatePoint, D);
        const float cost = e.mCost;
        for (int j = 0; j < 3; ++j) {
            const Edge& g = mTris[t].mEdgeInfo[j];
            if (g.mEdgeFlags.Test(eEdgeHasNeighbour) &&
                !s.mState[size_t(g.mEdgeDest)])
                add(t, j, leg, cost, ei);
        }
    }

    Vector3 Q;
    if (bestTri >= 0 && retry && GetPointOnTri(bestTri, D, r, &Q)) {
        parts.HandOver();
        return FindPath(S, Q, r, path, false);
    }
    return false;
}
