// Walk-box queries and walk paths: containment with and without a radius,
// the point above or below, ray hits with a height window, gate points, and
// sampling a route by distance.
#include "WalkBoxesFixture.h"

namespace {

// Two unit cells side by side at y = 0: triangles 0, 1 over x 0..1 and 2, 3
// over x 1..2.
class WalkBoxQueries : public WalkBoxesFixture {
protected:
    void SetUp() override {
        WalkBoxesFixture::SetUp();
        GridMesh::Rect(2, 1).Build(mBoxes);
    }
    WalkBoxes mBoxes;
};

TEST_F(WalkBoxQueries, PointOnTriangle) {
    // Triangle 0 is (0,0) (1,0) (1,1) in x-z.
    struct Case {
        const char* name;
        Vector3 p;
        float radius;
        bool inside;
        Vector3 out;
    } cases[] = {
        {"inside", {0.7f, 0, 0.2f}, 0, true, {0.7f, 0, 0.2f}},
        {"above, projected", {0.7f, 5, 0.2f}, 0, true, {0.7f, 0, 0.2f}},
        {"on the shared diagonal", {0.5f, 0, 0.5f}, 0, true, {0.5f, 0, 0.5f}},
        {"just over the border, within tolerance", {0.5f, 0, -0.000001f}, 0, true, {0.5f, 0, -0.000001f}},
        {"outside one side", {0.5f, 0, -0.3f}, 0, false, {0.5f, 0, 0}},
        {"outside two sides, near a corner", {1.2f, 0, -0.2f}, 0, false, {1, 0, 0}},
        {"near the border with a radius", {0.5f, 0, 0.05f}, 0.1f, false, {0.5f, 0, 0.1f}},
        {"well inside with a radius", {0.8f, 0, 0.3f}, 0.1f, true, {0.8f, 0, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mBoxes.GetPointOnTri(0, c.p, c.radius, nullptr), c.inside);
        Vector3 out;
        EXPECT_TRUE(mBoxes.GetPointOnTri(0, c.p, c.radius, &out));
        ExpectNear(out, c.out, 1e-5f);
    }
}

TEST_F(WalkBoxQueries, ContainingTriangleIsTheLowestNotBadOne) {
    EXPECT_EQ(mBoxes.GetTriangleContainingPoint(Vector3(0.5f, 0, 0.5f)), 0);   // shared by 0 and 1
    EXPECT_EQ(mBoxes.GetTriangleContainingPoint(Vector3(1.0f, 0, 0.5f)), 0);   // shared by 0 and 3
    EXPECT_EQ(mBoxes.GetTriangleContainingPoint(Vector3(1.2f, 0, 0.8f)), 3);
    EXPECT_EQ(mBoxes.GetTriangleContainingPoint(Vector3(3, 0, 0.5f)), -1);
    mBoxes.DisableTri(3, true);
    EXPECT_EQ(mBoxes.GetTriangleContainingPoint(Vector3(1.2f, 0, 0.8f)), 3);   // disabled still counts
    EXPECT_EQ(WalkBoxes().GetTriangleContainingPoint(Vector3()), -1);
}

// A zero-area triangle the rebuild does not flag has no plane; it holds no
// point, where every side test would otherwise pass for any point.
TEST_F(WalkBoxQueries, AZeroAreaTriangleHoldsNoPoint) {
    WalkBoxes w;
    w.AddTri(Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(2, 0, 0), true);   // first corner between the others
    w.AddTri(Vector3(5, 0, 5), Vector3(5, 0, 5), Vector3(5, 0, 6), true);   // first corner repeated
    w.AddTri(Vector3(0, 0, 3), Vector3(1, 0, 3), Vector3(0, 0, 4), true);
    ASSERT_FALSE(w.mTris[0].mFlags.Test(WalkBoxes::eTriBad));
    EXPECT_EQ(w.GetTriangleContainingPoint(Vector3(7, 0, -9)), -1);
    EXPECT_EQ(w.GetTriangleContainingPoint(Vector3(0.2f, 0, 3.2f)), 2);
    Vector3 out;
    EXPECT_FALSE(w.GetPointOnTri(0, Vector3(1, 0, 0), 0, &out));
}

TEST_F(WalkBoxQueries, PointOnWalkBoxes) {
    Vector3 out;
    EXPECT_TRUE(mBoxes.GetPointOnWalkBoxes(Vector3(1.5f, 2, 0.5f), 0, &out, false, -1));
    ExpectNear(out, Vector3(1.5f, 0, 0.5f));
    EXPECT_TRUE(mBoxes.GetPointOnWalkBoxes(Vector3(0.3f, -1, 0.6f), 0, &out, false, -1));   // from below
    ExpectNear(out, Vector3(0.3f, 0, 0.6f));
    // Beside the walk boxes: false, with the nearest candidate written.
    EXPECT_FALSE(mBoxes.GetPointOnWalkBoxes(Vector3(2.5f, 0, 0.5f), 0, &out, false, -1));
    ExpectNear(out, Vector3(2, 0, 0.5f));
    // A disabled triangle is skipped unless asked for.
    mBoxes.DisableTri(2, true);
    mBoxes.DisableTri(3, true);
    EXPECT_FALSE(mBoxes.GetPointOnWalkBoxes(Vector3(1.5f, 0, 0.5f), 0, &out, false, -1));
    ExpectNear(out, Vector3(1, 0, 0.5f));
    EXPECT_TRUE(mBoxes.GetPointOnWalkBoxes(Vector3(1.5f, 0, 0.5f), 0, &out, true, -1));
    EXPECT_FALSE(WalkBoxes().GetPointOnWalkBoxes(Vector3(), 0, &out, false, -1));
}

// Beside two floors, the candidates are compared by their distance from the
// plane hit against the previous best's distance from the same hit, as the
// walk boxes have always done: a far floor's candidate wins over a nearer one
// once the height between the floors counts against the nearer.
TEST_F(WalkBoxQueries, PointBesideTwoFloorsKeepsTheComparisonOfThePlaneHits) {
    WalkBoxes w;
    w.AddTri(Vector3(0, 0, -1), Vector3(1, 0, 1), Vector3(1, 0, -1), true);     // x up to 1 at y = 0
    w.AddTri(Vector3(0, 10, -1), Vector3(3, 10, 1), Vector3(3, 10, -1), true);  // x up to 3 at y = 10
    Vector3 out;
    EXPECT_FALSE(w.GetPointOnWalkBoxes(Vector3(5, 0, 0), 0, &out, false, -1));
    ExpectNear(out, Vector3(3, 10, 0));
}

// Two floors: the lower cells at y = 0, a second pair at y = 3 above them.
TEST_F(WalkBoxQueries, RayHitsAndTheHeightWindow) {
    WalkBoxes w;
    GridMesh::Rect(2, 1).Build(w);
    for (int i = 0, n = w.mVerts.GetSize(); i < n; ++i) {
        WalkBoxes::Vert v = w.mVerts[i];
        v.mPos.y = 3;
        w.mVerts.Push_Back(v);
    }
    for (int t = 0, n = w.mTris.GetSize(); t < n; ++t) {
        WalkBoxes::Tri tri;
        for (int k = 0; k < 3; ++k) tri.mVerts[k] = w.mTris[t].mVerts[k] + 6;
        w.mTris.Push_Back(tri);
    }
    w.UpdateAll();
    Vector3 out;
    // Down through both floors with no window: the first exact hit from
    // triangle 1 on wins, whichever floor it is on.
    EXPECT_TRUE(w.IntersectsWalkBoxes(Vector3(1.5f, 10, 0.2f), -Vector3::Up, 0, &out, false, -1));
    ExpectNear(out, Vector3(1.5f, 0, 0.2f));
    // Through the snap with a window of 1 around y = 3.5 - 1: only the upper floor.
    EXPECT_TRUE(w.GetPointOnWalkBoxes(Vector3(1.5f, 2.5f, 0.2f), 0, &out, false, 1.0f));
    ExpectNear(out, Vector3(1.5f, 3, 0.2f));
    // A window around y = 0.5 reaches only the lower floor.
    EXPECT_TRUE(w.GetPointOnWalkBoxes(Vector3(1.5f, -0.5f, 0.2f), 0, &out, false, 1.0f));
    ExpectNear(out, Vector3(1.5f, 0, 0.2f));

    // An exact hit on triangle 0 alone is written, but reported false.
    WalkBoxes one;
    one.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), false);
    EXPECT_FALSE(one.IntersectsWalkBoxes(Vector3(0.8f, 4, 0.2f), -Vector3::Up, 0, &out, false, -1));
    ExpectNear(out, Vector3(0.8f, 0, 0.2f));
}

TEST_F(WalkBoxQueries, GatePoints) {
    // Triangle 1's edge 0 is the shared diagonal (0,0)-(1,1).
    struct Case {
        const char* name;
        float radius;
        Vector3 from, to, want;
    } cases[] = {
        {"crossing straight", 0, {0.8f, 0, 0.2f}, {0.2f, 0, 0.8f}, {0.5f, 0, 0.5f}},
        {"bending at the nearer end", 0, {2, 0, 3}, {3, 0, 2}, {1, 0, 1}},
        {"shrunk by the radius", 0.1f, {3, 0, 0}, {3, 0, 3}, Vector3(1, 0, 1) - Vector3(1, 0, 1).Normalized(0.1f)},
        // The lines cross far beyond both segments, past the gate's (0,0)
        // end: each line's parameter is clamped on its own, so the gate
        // point is that end, not the middle, which lies nearer the route.
        {"nearly parallel", 0, {0, 0, 1}, {2.5f, 0, 3.6f}, {0, 0, 0}},
        {"shorter than twice the radius", 1.0f, {0.8f, 0, 0.2f}, {0.2f, 0, 0.8f}, {0.5f, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(mBoxes.GetGatePoint(0, 2, c.radius, c.from, c.to), c.want, 1e-5f);
    }
}

// Walk paths.

TEST(WalkPath, PositionsAlongTheRoute) {
    WalkPath path;
    EXPECT_EQ(path.GetPosition(1), Vector3::Zero);
    path.mPath.push_back(new PathSegment(Vector3(0, 0, 0), Vector3(3, 0, 0), 0));
    path.mPath.push_back(new PathSegment(Vector3(3, 0, 0), Vector3(3, 0, 0), 1));   // zero length
    path.mPath.push_back(new PathSegment(Vector3(3, 0, 0), Vector3(3, 0, 4), 2));
    EXPECT_FLOAT_EQ(path.GetLength(), 7);
    struct Case {
        float d;
        Vector3 want;
    } cases[] = {{-1, {0, 0, 0}}, {0, {0, 0, 0}}, {1.5f, {1.5f, 0, 0}}, {3, {3, 0, 0}},
                 {5, {3, 0, 2}},  {7, {3, 0, 4}}, {100, {3, 0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        ExpectNear(path.GetPosition(c.d), c.want, 1e-6f);
    }
    PathSegment still(Vector3(1, 2, 3), Vector3(1, 2, 3), 0);
    for (float d : {-1.0f, 0.0f, 2.0f}) EXPECT_EQ(still.GetPosition(d), Vector3(1, 2, 3));
}

TEST(WalkPath, ClearKeepsThePointsAndReachedComparesThem) {
    WalkPath path;
    path.mRequestedEnd = Vector3(5, 0, 0);
    path.mEnd = Vector3(5, 0, 0.0099f);
    path.mTriangles.insert(3);
    path.mPath.push_back(new PathSegment(Vector3(), Vector3(5, 0, 0), 3));
    EXPECT_TRUE(path.PathReachedRequestedDestination());
    path.mEnd = Vector3(5, 0, 0.01f);
    EXPECT_FALSE(path.PathReachedRequestedDestination());
    path.Clear();
    EXPECT_EQ(path.mPath.size(), 0);
    EXPECT_TRUE(path.mTriangles.empty());
    EXPECT_EQ(path.mRequestedEnd, Vector3(5, 0, 0));
}

}  // namespace
