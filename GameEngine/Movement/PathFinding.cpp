// Path finding over walk boxes: a best-first search across the triangle
// adjacency in which every step crosses one gate edge at one point, so the
// route is the polyline through the gate points.
#include <cmath>
#include <set>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"

namespace {

struct SearchElement {
    int            mFromTri = -1;
    int            mToTri = -1;
    int            mEdge = -1;
    float          mCost = 0.0f;
    float          mEstimate = 0.0f;
    SearchElement* mpParent = nullptr;
    Vector3        mGatePoint;

    // Ordered by cost + estimate alone: the open list keeps one element per
    // value, and a later element of an equal value is not entered.
    struct Compare {
        bool operator()(const SearchElement* a, const SearchElement* b) const {
            return a->mCost + a->mEstimate < b->mCost + b->mEstimate;
        }
    };
};

// Owns every element of one search.
class SearchElements {
public:
    SearchElements() = default;
    SearchElements(const SearchElements&) = delete;
    SearchElements& operator=(const SearchElements&) = delete;
    ~SearchElements() { Free(); }
    SearchElement* New() {
        mAll.push_back(new SearchElement());
        return mAll.back();
    }
    void Free() {
        for (SearchElement* e : mAll) delete e;
        mAll.clear();
    }

private:
    std::vector<SearchElement*> mAll;
};

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool WalkBoxes::FindPath(const Vector3& start, const Vector3& dest, float r, WalkPath& path, bool retry) {
    path.Clear();
    for (Tri& t : mTris) t.mFlags.Clear(eTriVisited);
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
        path.mPath.push_back(new PathSegment(S, D, st));
        path.mTriangles.insert(st);
        return true;
    }

    SearchElements elements;
    std::set<SearchElement*, SearchElement::Compare> open;
    auto add = [&](int from, int edge, const Vector3& prev, SearchElement* parent) {
        SearchElement* e = elements.New();
        e->mFromTri = from;
        e->mToTri = mTris[from].mEdgeInfo[edge].mEdgeDest;
        e->mEdge = edge;
        e->mGatePoint = GetGatePoint(from, edge, r, prev, D);
        e->mCost = (parent ? parent->mCost : 0.0f) + e->mGatePoint.Distance(prev);
        e->mEstimate = D.Distance(e->mGatePoint);
        e->mpParent = parent;
        // Vertices moved by scripts are not checked: a gate whose cost is not
        // a number would break the ordering of the open list.
        if (std::isfinite(e->mCost + e->mEstimate)) open.insert(e);
    };
    for (int j = 0; j < 3; ++j) {
        const Edge& g = mTris[st].mEdgeInfo[j];
        if (g.mEdgeFlags.Test(eEdgeHasNeighbour) && !mTris[g.mEdgeDest].mFlags.Test(eTriClosed))
            add(st, j, S, nullptr);
    }

    int bestTri = -1;
    float bestEstimate = 1e8f;
    while (!open.empty()) {
        SearchElement* e = *open.begin();
        open.erase(open.begin());
        mTris[e->mFromTri].mFlags.Set(eTriVisited);
        if (e->mEstimate <= bestEstimate) {
            bestEstimate = e->mEstimate;
            bestTri = e->mToTri;
        }
        const int t = mTris[e->mFromTri].mEdgeInfo[e->mEdge].mEdgeDest;
        if (t == dt) {
            path.mPath.push_front(new PathSegment(e->mGatePoint, D, e->mToTri));
            path.mTriangles.insert(e->mToTri);
            for (SearchElement* x = e; x; x = x->mpParent) {
                path.mPath.push_front(new PathSegment(x->mpParent ? x->mpParent->mGatePoint : S, x->mGatePoint,
                                                      x->mFromTri));
                path.mTriangles.insert(x->mFromTri);
            }
            return true;
        }
        if (mTris[t].mFlags.Test(eTriClosed)) continue;
        for (int j = 0; j < 3; ++j) {
            const Edge& g = mTris[t].mEdgeInfo[j];
            if (g.mEdgeFlags.Test(eEdgeHasNeighbour) &&
                !mTris[g.mEdgeDest].mFlags.Test(eTriVisited | eTriClosed))
                add(t, j, e->mGatePoint, e);
        }
    }

    elements.Free();
    Vector3 Q;
    if (bestTri >= 0 && retry && GetPointOnTri(bestTri, D, r, &Q)) return FindPath(S, Q, r, path, false);
    return false;
}
