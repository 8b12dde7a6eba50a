// Walk boxes: the rebuild (bad triangles, reuse of vertices and directions,
// adjacency against a pairwise scan, corner insets worked out by hand), the
// enable switches, and the "wbox" file both ways with its refusals.
#include "WalkBoxesFixture.h"

#include <cmath>

#include "Foundation/BoundingBox.h"
#include "Foundation/Geometry.h"
#include "Foundation/Transform.h"
#include "ObjectModel/MetaOperations.h"

namespace {

constexpr float kSqrt2 = 1.41421356f;

TEST_F(WalkBoxesFixture, BadTrianglesAreFlaggedAsTheFirstCornerSeesThem) {
    struct Case {
        const char* name;
        Vector3 a, b, c;
        bool bad;
    } cases[] = {
        {"ordinary", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false},
        {"slot 1 on slot 0", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, false},
        {"slot 2 on slot 0", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
        {"slots 1 and 2 together", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, true},
        {"on a line, slot 0 at an end", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
        {"on a line, slot 0 between", {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, false},
        {"nearly a line", {0, 0, 0}, {1, 0, 0}, {2, 0, 0.001f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkBoxes w;
        mConsole.lines.clear();
        w.AddTri(c.a, c.b, c.c, true);
        EXPECT_EQ(w.mTris[0].mFlags.Test(WalkBoxes::eTriBad), c.bad);
        EXPECT_EQ(mConsole.Contains("Walkboxes have bad triangle (#0)"), c.bad);
    }
}

TEST_F(WalkBoxesFixture, VerticesAndDirectionsAreReusedBelowTheirDistances) {
    WalkBoxes w;
    const int v = w.AddVert(Vector3(1, 2, 3), false);
    EXPECT_EQ(w.AddVert(Vector3(1, 2, 3 + 0.9e-6f), false), v);
    EXPECT_NE(w.AddVert(Vector3(1, 2, 3 + 2e-6f), false), v);
    EXPECT_NE(w.AddVert(Vector3(1, 2, 3), true), v);

    const int n = w.AddNormal(Vector3(0, 1, 0));
    EXPECT_EQ(w.AddNormal(Vector3(0.0009f, 1, 0)), n);
    EXPECT_NE(w.AddNormal(Vector3(0.0011f, 1, 0)), n);
}

TEST_F(WalkBoxesFixture, NeighboursShareVertexIndicesNotPositions) {
    WalkBoxes shared, apart;
    shared.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), false);
    shared.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1), false);
    apart.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), true);
    apart.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1), true);
    EXPECT_EQ(shared.mTris[0].mEdgeInfo[2].mEdgeDest, 1);
    EXPECT_EQ(shared.mTris[1].mEdgeInfo[0].mEdgeDest, 0);
    EXPECT_EQ(shared.mTris[1].mEdgeInfo[0].mEdgeDestEdge, 2);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(apart.mTris[t].mEdgeInfo[k].mEdgeDest, -1);
            EXPECT_FALSE(apart.mTris[t].mEdgeInfo[k].mEdgeFlags.Test(WalkBoxes::eEdgeHasNeighbour));
        }
}

// Every pair of triangles compared, the last match kept: what the rebuild's
// adjacency must equal, also where three triangles share one edge.
TEST_F(WalkBoxesFixture, AdjacencyEqualsAPairwiseScan) {
    WalkBoxes w;
    GridMesh::Rect(5, 4).Build(w, 0.2f, 7);
    // A fin on the edge of triangle 0's diagonal: three triangles share it.
    WalkBoxes::Vert top;
    top.mPos = Vector3(0.5f, 1.0f, 0.5f);
    w.mVerts.Push_Back(top);
    WalkBoxes::Tri fin;
    fin.mVerts[0] = w.mTris[0].mVerts[0], fin.mVerts[1] = w.mTris[0].mVerts[2], fin.mVerts[2] = w.mVerts.GetSize() - 1;
    w.mTris.Push_Back(fin);
    w.UpdateAll();
    const int n = w.mTris.GetSize();
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            int dest = -1, destEdge = -1;
            const int a = w.mTris[t].mVerts[k], b = w.mTris[t].mVerts[(k + 1) % 3];
            for (int u = 0; u < n; ++u)
                for (int j = 0; j < 3; ++j) {
                    const int c = w.mTris[u].mVerts[j], d = w.mTris[u].mVerts[(j + 1) % 3];
                    if (u != t && ((a == c && b == d) || (a == d && b == c))) dest = u, destEdge = j;
                }
            SCOPED_TRACE("triangle " + std::to_string(t) + " edge " + std::to_string(k));
            const WalkBoxes::Edge& e = w.mTris[t].mEdgeInfo[k];
            EXPECT_EQ(e.mEdgeDest, dest);
            if (dest >= 0) {
                EXPECT_EQ(e.mEdgeDestEdge, destEdge);
            }
            EXPECT_EQ(e.mEdgeFlags.Test(WalkBoxes::eEdgeHasNeighbour), dest >= 0);
            EXPECT_EQ(e.mV1, a);
            EXPECT_EQ(e.mV2, b);
        }
    EXPECT_EQ(w.mTris[0].mEdgeInfo[2].mEdgeDest, n - 1);   // the last of the two others
}

// The rebuild's directions: each face normal and edge direction is the first
// table entry within the reuse distance of the direction itself, found here by
// scanning the whole table, and no two entries are that close.
TEST_F(WalkBoxesFixture, DirectionsAreTheFirstEntryWithinReuseDistance) {
    WalkBoxes w;
    GridMesh::Rect(8, 8).Build(w, 0.3f, 11);
    for (int i = 0; i < w.mVerts.GetSize(); ++i) w.mVerts[i].mPos.y = 0.05f * float((i * 7) % 5);   // tilt faces
    w.UpdateAll();
    const DCArray<Vector3>& n = w.mNormals;
    auto first = [&](const Vector3& d) {
        for (int i = 0; i < n.GetSize(); ++i)
            if (n[i].Distance2(d) < 1.0000001e-6f) return i;
        return -1;
    };
    for (int i = 0; i < n.GetSize(); ++i)
        for (int j = i + 1; j < n.GetSize(); ++j) ASSERT_GE(n[i].Distance2(n[j]), 1.0000001e-6f) << i << " " << j;
    for (int t = 0; t < w.mTris.GetSize(); ++t) {
        const Vector3 p0 = w.mVerts[w.mTris[t].mVerts[0]].mPos, p1 = w.mVerts[w.mTris[t].mVerts[1]].mPos,
                      p2 = w.mVerts[w.mTris[t].mVerts[2]].mPos;
        EXPECT_EQ(w.mTris[t].mNormal, first(((p1 - p0).Normalized() ^ (p2 - p0).Normalized()).Normalized()));
        const Vector3 ends[3][2] = {{p0, p1}, {p1, p2}, {p2, p0}};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(w.mTris[t].mEdgeInfo[k].mEdgeDir, first((ends[k][1] - ends[k][0]).Normalized()));
    }
    EXPECT_GT(n.GetSize(), 100);
}

// Corners moved inward by a radius land at that distance from both border
// edges through the vertex: worked out by hand for a unit square in two
// triangles (the diagonal's ends are corrected across it), an equilateral
// triangle (1/sin 30 = 2 per unit of radius) and a square's right angles
// (sqrt 2).
TEST_F(WalkBoxesFixture, CornersAreInsetByTheRadiusFromTheBorders) {
    WalkBoxes square;
    GridMesh::Rect(1, 1).Build(square);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) {
            const Vector3 p = square.mVerts[square.mTris[t].mVerts[k]].mPos;
            const Vector3 want(p.x == 0 ? 0.1f : 0.9f, 0.0f, p.z == 0 ? 0.1f : 0.9f);
            SCOPED_TRACE("triangle " + std::to_string(t) + " slot " + std::to_string(k));
            ExpectNear(square.GetShrunkCorner(t, k, 0.1f), want, 1e-5f);
            EXPECT_NEAR(square.mTris[t].mVertScales[k], kSqrt2, 1e-4f);
        }

    WalkBoxes tri;
    const float h = std::sqrt(3.0f) / 2;
    tri.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5f, 0, h), false);
    const Vector3 centre(0.5f, 0, h / 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(tri.mTris[0].mVertScales[k], 2.0f, 1e-4f);
        const Vector3 p = tri.mVerts[tri.mTris[0].mVerts[k]].mPos;
        ExpectNear(tri.GetShrunkCorner(0, k, 0.1f), p + (centre - p).Normalized(0.2f), 1e-5f);
    }
}

// A 2x1 rectangle split into four triangles around a centre vertex on the
// long border: the two border edges at the centre lie in one line, whose
// inset line its corners move straight onto.
TEST_F(WalkBoxesFixture, ABorderVertexBetweenTwoTrianglesIsInsetStraight) {
    WalkBoxes w;
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(2, 0, 1), e(0, 0, 1);
    w.AddTri(a, b, e, false);
    w.AddTri(b, d, e, false);
    w.AddTri(b, c, d, false);
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k) {
            const Vector3 p = w.mVerts[w.mTris[t].mVerts[k]].mPos;
            const Vector3 q = w.GetShrunkCorner(t, k, 0.1f);
            SCOPED_TRACE("triangle " + std::to_string(t) + " slot " + std::to_string(k));
            const float wantX = p.x == 0 ? 0.1f : p.x == 2 ? 1.9f : 1.0f;
            if (p == b) ExpectNear(q, Vector3(1.0f, 0, 0.1f), 1e-5f);
            else ExpectNear(q, Vector3(wantX, 0, p.z == 0 ? 0.1f : 0.9f), 1e-5f);
        }
}

// On random meshes: every corner at a vertex where exactly two border edges
// meet, in whichever triangle of the fan, moves for a radius to the point at
// that distance from both border lines, convex and concave corners alike.
TEST_F(WalkBoxesFixture, BorderCornersOfRandomMeshesKeepTheRadiusFromBothBorders) {
    auto lineDist = [](const Vector3& a, const Vector3& b, const Vector3& p) {
        const Vector3 d = (b - a).Normalized();
        const Vector3 q = p - a;
        return (q - d * Dot(q, d)).Length();
    };
    int checked = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        GridMesh mesh;
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z)
                if (rng() % 100 < 70) mesh.Add(x, z);
        WalkBoxes w;
        mesh.Build(w, 0.2f, seed);
        std::map<int, std::vector<std::pair<int, int>>> border;   // vertex: its border edges' ends
        for (int t = 0; t < w.mTris.GetSize(); ++t)
            for (int k = 0; k < 3; ++k) {
                const WalkBoxes::Edge& e = w.mTris[t].mEdgeInfo[k];
                if (e.mEdgeFlags.Test(WalkBoxes::eEdgeHasNeighbour)) continue;
                border[e.mV1].push_back({e.mV1, e.mV2});
                border[e.mV2].push_back({e.mV1, e.mV2});
            }
        for (int t = 0; t < w.mTris.GetSize(); ++t)
            for (int k = 0; k < 3; ++k) {
                const int v = w.mTris[t].mVerts[k];
                auto it = border.find(v);
                if (it == border.end() || it->second.size() != 2) continue;
                const Vector3 c = w.GetShrunkCorner(t, k, 0.1f);
                SCOPED_TRACE("seed " + std::to_string(seed) + " triangle " + std::to_string(t) + " slot " +
                             std::to_string(k));
                for (const auto& [a, b] : it->second)
                    EXPECT_NEAR(lineDist(w.mVerts[a].mPos, w.mVerts[b].mPos, c), 0.1f, 5e-4f);
                EXPECT_GE(w.GetTriangleContainingPoint(c), 0);
                ++checked;
            }
    }
    EXPECT_GT(checked, 200);
}

// The rebuild finds the border edges at each vertex through an index; the
// public gate functions scan every triangle. Replaying the border
// corrections through the public functions, from the plain corners, gives
// the rebuild's corners, pinch points (four border edges at a vertex)
// included.
TEST_F(WalkBoxesFixture, BorderCorrectionsEqualTheFullScan) {
    int corrected = 0;
    for (uint32_t seed = 21; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        GridMesh mesh;
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z)
                if (rng() % 100 < 55) mesh.Add(x, z);
        WalkBoxes built;
        mesh.Build(built, 0.2f, seed);
        WalkBoxes plain = built;   // the corners before the corrections
        for (int t = 0; t < plain.mTris.GetSize(); ++t)
            for (int k = 0; k < 3; ++k) {
                const Vector3 p = plain.mVerts[plain.mTris[t].mVerts[k]].mPos;
                const Vector3 a = (plain.mVerts[plain.mTris[t].mVerts[(k + 1) % 3]].mPos - p).Normalized();
                const Vector3 b = (plain.mVerts[plain.mTris[t].mVerts[(k + 2) % 3]].mPos - p).Normalized();
                plain.mTris[t].mVertOffsets[k] = plain.AddNormal((a + b).Normalized());
                plain.mTris[t].mVertScales[k] = 1.0f / std::sin(std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(a, b)))) / 2);
            }
        std::map<std::pair<int, int>, Vector3> want;
        for (int t = 0; t < plain.mTris.GetSize(); ++t)
            for (int k = 0; k < 3; ++k)
                for (bool first : {true, false}) {
                    int ta, ea, tb, eb;
                    Vector3 a1, a2, b1, b2;
                    bool side;
                    const bool ok = first ? plain.GetGateV1Info(t, k, 0.01f, ta, ea, tb, eb, a1, a2, b1, b2, side)
                                          : plain.GetGateV2Info(t, k, 0.01f, ta, ea, tb, eb, a1, a2, b1, b2, side);
                    if (!ok) continue;
                    const int slot = first ? k : (k + 1) % 3;
                    const Vector3 p = plain.mVerts[plain.mTris[t].mVerts[slot]].mPos;
                    const Vector3 da = a1 - a2, db = b1 - b2;
                    Vector3 x;
                    if ((da ^ db).LengthSquared() <= 1e-6f * da.LengthSquared() * db.LengthSquared())
                        x = a2 + da.Normalized() * Dot(p - a2, da.Normalized());
                    else
                        SegSegNearestPoints(a2, a2 + da * 1000.0f, b2, b2 + db * 1000.0f, &x, nullptr);
                    want[{t, slot}] = p + (x - p) * (0.1f / 0.01f);
                }
        for (const auto& [at, corner] : want) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " triangle " + std::to_string(at.first) + " slot " +
                         std::to_string(at.second));
            ExpectNear(built.GetShrunkCorner(at.first, at.second, 0.1f), corner, 2e-3f);
            ++corrected;
        }
    }
    EXPECT_GT(corrected, 300);
}

TEST_F(WalkBoxesFixture, EnableSwitchesTouchOnlyTheDisabledBit) {
    WalkBoxes w;
    GridMesh::Rect(3, 1).Build(w);
    w.mTris[0].mFlags.Set(0x1000);
    w.DisableTri(0, true);
    w.DisableTri(5, true);
    w.DisableTri(6, true);    // out of range: ignored
    w.DisableTri(-1, true);
    EXPECT_EQ(w.mTris[0].mFlags.mFlags, 0x1000u | WalkBoxes::eTriDisabled);
    w.DisableTri(5, false);
    EXPECT_FALSE(w.mTris[5].mFlags.Test(WalkBoxes::eTriDisabled));

    // A box over the middle cell, placed by a transform that moves it there.
    Transform xf;
    xf.mTrans = Vector3(1.5f, 0, 0.5f);
    w.SetTrisIntersectingEnabled(BoundingBox(Vector3(-0.2f, -1, -0.2f), Vector3(0.2f, 1, 0.2f)), xf, false);
    std::vector<bool> off;
    for (const auto& t : w.mTris) off.push_back(t.mFlags.Test(WalkBoxes::eTriDisabled));
    EXPECT_EQ(off, (std::vector<bool>{true, false, true, true, false, false}));
    w.EnableAllTris();
    for (const auto& t : w.mTris) EXPECT_FALSE(t.mFlags.Test(WalkBoxes::eTriDisabled));
    EXPECT_TRUE(w.mTris[0].mFlags.Test(0x1000));
}

// The file.

bool SameArrays(const WalkBoxes& a, const WalkBoxes& b) {
    if (a.mTris.GetSize() != b.mTris.GetSize() || a.mVerts.GetSize() != b.mVerts.GetSize() ||
        a.mNormals.GetSize() != b.mNormals.GetSize())
        return false;
    for (int i = 0; i < a.mVerts.GetSize(); ++i)
        if (a.mVerts[i].mPos != b.mVerts[i].mPos || a.mVerts[i].mFlags != b.mVerts[i].mFlags) return false;
    for (int i = 0; i < a.mNormals.GetSize(); ++i)
        if (a.mNormals[i] != b.mNormals[i]) return false;
    for (int i = 0; i < a.mTris.GetSize(); ++i) {
        const auto &s = a.mTris[i], &t = b.mTris[i];
        if (s.mFlags != t.mFlags || s.mNormal != t.mNormal || s.mQuadBuddy != t.mQuadBuddy) return false;
        for (int k = 0; k < 3; ++k) {
            const auto &e = s.mEdgeInfo[k], &f = t.mEdgeInfo[k];
            if (s.mVerts[k] != t.mVerts[k] || s.mVertOffsets[k] != t.mVertOffsets[k] ||
                s.mVertScales[k] != t.mVertScales[k] || e.mEdgeDest != f.mEdgeDest || e.mEdgeDir != f.mEdgeDir ||
                e.mV1 != f.mV1 || e.mV2 != f.mV2 || e.mEdgeFlags != f.mEdgeFlags)
                return false;
        }
    }
    return true;
}

TEST_F(WalkBoxesFixture, AQuadLoadsAsTwoNeighbouringTriangles) {
    WalkBoxes w;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1)}) {
        WalkBoxes::Vert v;
        v.mPos = p;
        w.mVerts.Push_Back(v);
    }
    WalkBoxes::Quad q;
    q.mVerts[0] = 0, q.mVerts[1] = 1, q.mVerts[2] = 2, q.mVerts[3] = 3;
    w.mQuads.Push_Back(q);
    ASSERT_TRUE(Save(w, "quad.wbox"));
    Handle<WalkBoxes> h("quad.wbox");
    WalkBoxes* loaded = h.GetObject();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mQuads.GetSize(), 0);
    ASSERT_EQ(loaded->mTris.GetSize(), 2);
    const int want[2][3] = {{0, 1, 2}, {3, 2, 1}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(loaded->mTris[t].mVerts[k], want[t][k]);
    EXPECT_EQ(loaded->mTris[0].mEdgeInfo[1].mEdgeDest, 1);   // q1-q2
    EXPECT_EQ(loaded->mTris[1].mEdgeInfo[1].mEdgeDest, 0);   // q2-q1
    EXPECT_EQ(loaded->mName, "quad.wbox");

    // One rebuild at the end equals a rebuild after each added triangle.
    WalkBoxes stepwise;
    stepwise.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), false);
    stepwise.AddTri(Vector3(1, 0, 1), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
    EXPECT_EQ(stepwise.mVerts.GetSize(), 4);
    EXPECT_TRUE(SameArrays(*loaded, stepwise));
}

TEST_F(WalkBoxesFixture, SavedWalkBoxesLoadAsTheyWereWithTheirSwitches) {
    WalkBoxes w;
    GridMesh::Rect(4, 3).Add(5, 5).Build(w, 0.25f, 3);
    w.DisableTri(3, true);
    w.mTris[2].mQuadBuddy = 17;
    w.mVerts[1].mFlags.Set(0x8);
    w.mName = "old name";
    ASSERT_TRUE(Save(w, "grid.wbox"));
    Handle<WalkBoxes> h("grid.wbox");
    ASSERT_TRUE(h.GetObject());
    EXPECT_TRUE(SameArrays(w, *h.GetObject()));
    EXPECT_TRUE(h->mTris[3].mFlags.Test(WalkBoxes::eTriDisabled));
    EXPECT_EQ(h->mName, "grid.wbox");
}

// Damaged files are refused with a message: indices out of range and
// positions that are not finite are written by the generic member walk
// (the engine's own writer refuses them), cut files by truncation.
TEST_F(WalkBoxesFixture, DamagedFilesAreRefused) {
    auto writeRaw = [&](WalkBoxes& w, const char* name) {
        MetaStream stream;
        ASSERT_TRUE(stream.Open(name, MetaStream::eMetaStream_Write));
        EXPECT_EQ(Meta::MetaOperation_Serialize(&w, MetaClassDescription_Typed<WalkBoxes>::GetMetaClassDescription(),
                                                nullptr, &stream),
                  eMetaOp_Succeed);
        stream.Close();
    };
    struct Case {
        const char* name;
        void (*damage)(WalkBoxes&);
        const char* message;
    } cases[] = {
        {"vertex past the end", [](WalkBoxes& w) { w.mTris[1].mVerts[2] = w.mVerts.GetSize(); }, "names vertex"},
        {"negative vertex", [](WalkBoxes& w) { w.mTris[0].mVerts[0] = -1; }, "names vertex -1"},
        {"quad vertex past the end",
         [](WalkBoxes& w) {
             WalkBoxes::Quad q;
             q.mVerts[3] = 1000000;
             w.mQuads.Push_Back(q);
         },
         "quad 0 names vertex 1000000"},
        {"position not a number", [](WalkBoxes& w) { w.mVerts[2].mPos.y = std::nanf(""); }, "vertex 2 has no finite"},
        {"infinite position", [](WalkBoxes& w) { w.mVerts[0].mPos.x = INFINITY; }, "vertex 0 has no finite"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkBoxes w;
        GridMesh::Rect(2, 1).Build(w);
        c.damage(w);
        mConsole.lines.clear();
        const String name("bad" + std::to_string(n++) + ".wbox");
        writeRaw(w, name.c_str());
        Handle<WalkBoxes> h(name);
        EXPECT_FALSE(h.GetObject());
        EXPECT_TRUE(mConsole.Contains(c.message));
        EXPECT_FALSE(Save(w, "refused.wbox"));   // nor written by the engine
    }

    WalkBoxes good;
    GridMesh::Rect(2, 2).Build(good);
    ASSERT_TRUE(Save(good, "good.wbox"));
    const std::string bytes = mFiles.mFiles["good.wbox"];
    for (size_t cut : {size_t(0), size_t(3), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string name = "cut" + std::to_string(cut) + ".wbox";
        mFiles.mFiles[name] = bytes.substr(0, cut);
        Handle<WalkBoxes> h{String(name)};
        EXPECT_FALSE(h.GetObject());
    }
}

}  // namespace
