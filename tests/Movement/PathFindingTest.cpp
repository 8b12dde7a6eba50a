// Path finding against a search written here from the geometry alone: open
// triangles are tested in x-z with their own edge signs, reachability is a
// walk over triangles that share two vertex indices, and the shortest route
// at radius 0 is Dijkstra over the visibility graph of the mesh's vertices.
// The engine's route must stay inside the open triangles, follow the
// gate-point rule (each gate point is the gate's point at the closest-point
// parameter of its line and the line from the previous point to the
// destination, each parameter clamped on its own), and be no shorter than
// the shortest route; in a convex block and a straight corridor it is the
// shortest. Round a bend the rule heads for the destination gate by gate and
// can zigzag across the cells' diagonals, so there only the lower bound and
// the rule are checked and the ratio is printed.
#include "WalkBoxesFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace {

struct Flat {
    float x, z;
};
Flat F(const Vector3& v) { return {v.x, v.z}; }
float Cross(Flat o, Flat a, Flat b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); }
float Dist(Flat a, Flat b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The distance of p from the segment a-b.
float SegDist(Flat a, Flat b, Flat p) {
    const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return Dist({a.x + t * dx, a.z + t * dz}, p);
}

// The gate point, in double in x-z: the parameters of the closest points of
// the gate's line (g0-g1) and the route's line (from-to), each clamped to
// 0..1 on its own (so not always the gate's point nearest the route);
// parallel lines take the gate's start.
Flat GateRule(Flat g0, Flat g1, Flat from, Flat to) {
    const double ux = double(g1.x) - g0.x, uz = double(g1.z) - g0.z;
    const double vx = double(to.x) - from.x, vz = double(to.z) - from.z;
    const double wx = double(g0.x) - from.x, wz = double(g0.z) - from.z;
    const double a = ux * ux + uz * uz, b = ux * vx + uz * vz, e = vx * vx + vz * vz;
    const double c = ux * wx + uz * wz, f = vx * wx + vz * wz;
    const double denom = a * e - b * b;
    double s = denom > 1e-9 * a * e ? (b * f - c * e) / denom : 0.0;
    s = std::fmax(0.0, std::fmin(1.0, s));
    return {float(g0.x + s * ux), float(g0.z + s * uz)};
}

bool Open(const WalkBoxes& w, int t) { return !w.mTris[t].mFlags.Test(WalkBoxes::eTriClosed); }
Flat Corner(const WalkBoxes& w, int t, int k) { return F(w.mVerts[w.mTris[t].mVerts[k]].mPos); }

// The gate from triangle a to triangle b: the slot k of a whose edge (k to
// k+1) has both ends in b; -1 when they share no edge.
int GateSlot(const WalkBoxes& w, int a, int b) {
    auto in = [&](int v) {
        for (int j = 0; j < 3; ++j)
            if (w.mTris[b].mVerts[j] == v) return true;
        return false;
    };
    for (int k = 0; k < 3; ++k)
        if (in(w.mTris[a].mVerts[k]) && in(w.mTris[a].mVerts[(k + 1) % 3])) return k;
    return -1;
}

// The gate of slot k of triangle t shrunk by r at both ends along itself.
std::pair<Flat, Flat> ShrunkGate(const WalkBoxes& w, int t, int k, float r) {
    const Flat s = Corner(w, t, k), e = Corner(w, t, (k + 1) % 3);
    const float len = Dist(s, e);
    const float ux = len > 0 ? (e.x - s.x) / len * r : 0, uz = len > 0 ? (e.z - s.z) / len * r : 0;
    return {{s.x + ux, s.z + uz}, {e.x - ux, e.z - uz}};
}

bool InTri(const WalkBoxes& w, int t, Flat p, float eps = 1e-4f) {
    const Flat a = Corner(w, t, 0), b = Corner(w, t, 1), c = Corner(w, t, 2);
    const float area = Cross(a, b, c);
    if (area == 0) return false;
    const float s = area > 0 ? 1.0f : -1.0f;
    const float scale = std::sqrt(std::fabs(area));
    return s * Cross(a, b, p) >= -eps * scale && s * Cross(b, c, p) >= -eps * scale &&
           s * Cross(c, a, p) >= -eps * scale;
}

bool InsideOpen(const WalkBoxes& w, Flat p) {
    for (int t = 0; t < w.mTris.GetSize(); ++t)
        if (Open(w, t) && InTri(w, t, p)) return true;
    return false;
}

bool SegmentInside(const WalkBoxes& w, Flat a, Flat b, float step = 0.02f) {
    const int n = std::max(1, int(Dist(a, b) / step));
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / n;
        if (!InsideOpen(w, {a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)})) return false;
    }
    return true;
}

int OwnContaining(const WalkBoxes& w, Flat p) {
    for (int t = 0; t < w.mTris.GetSize(); ++t)
        if (InTri(w, t, p, 1e-6f)) return t;
    return -1;
}

// Triangles reachable from one to another across edges whose two vertex
// indices both triangles hold, entering only open triangles.
bool Reachable(const WalkBoxes& w, int from, int to) {
    const int n = w.mTris.GetSize();
    std::vector<bool> seen(size_t(n), false);
    std::queue<int> q;
    q.push(from);
    seen[size_t(from)] = true;
    auto shares = [&](int a, int b) {
        int common = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) common += w.mTris[a].mVerts[i] == w.mTris[b].mVerts[j];
        return common >= 2;
    };
    while (!q.empty()) {
        const int t = q.front();
        q.pop();
        if (t == to) return true;
        for (int u = 0; u < n; ++u)
            if (!seen[size_t(u)] && Open(w, u) && shares(t, u)) {
                seen[size_t(u)] = true;
                q.push(u);
            }
    }
    return false;
}

// The shortest route inside the open triangles: Dijkstra over S, D and the
// vertices, joined where the straight segment stays inside.
float Shortest(const WalkBoxes& w, Flat s, Flat d) {
    std::vector<Flat> pts{s, d};
    for (int i = 0; i < w.mVerts.GetSize(); ++i) pts.push_back(F(w.mVerts[i].mPos));
    const size_t n = pts.size();
    std::vector<float> dist(n, std::numeric_limits<float>::max());
    std::vector<bool> done(n, false);
    dist[0] = 0;
    for (size_t round = 0; round < n; ++round) {
        size_t u = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && dist[i] < std::numeric_limits<float>::max() && (u == n || dist[i] < dist[u])) u = i;
        if (u == n) break;
        done[u] = true;
        if (u == 1) return dist[1];
        for (size_t v = 0; v < n; ++v)
            if (!done[v] && dist[u] + Dist(pts[u], pts[v]) < dist[v] && SegmentInside(w, pts[u], pts[v]))
                dist[v] = dist[u] + Dist(pts[u], pts[v]);
    }
    return -1;
}

// The checks every found route must pass.
void CheckRoute(const WalkBoxes& w, const WalkPath& path, Flat s, Flat d) {
    ASSERT_GT(path.mPath.size(), 0);
    EXPECT_NEAR(Dist(F(path.mPath.head()->GetStart()), s), 0, 1e-5f);
    EXPECT_NEAR(Dist(F(path.mPath.tail()->GetEnd()), d), 0, 1e-5f);
    std::vector<const PathSegment*> segs;
    for (PathBase* p : path.mPath) segs.push_back(static_cast<const PathSegment*>(p));
    for (size_t i = 0; i < segs.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        EXPECT_TRUE(SegmentInside(w, F(segs[i]->mStart), F(segs[i]->mEnd)));
        EXPECT_NEAR(segs[i]->mLength, segs[i]->mStart.Distance(segs[i]->mEnd), 1e-5f);
        EXPECT_TRUE(path.mTriangles.count(segs[i]->mTriangle));
        if (i + 1 == segs.size()) break;
        EXPECT_EQ(segs[i]->mEnd, segs[i + 1]->mStart);
        // The gate between this segment's triangle and the next one's.
        const int a = segs[i]->mTriangle, b = segs[i + 1]->mTriangle;
        const int k = GateSlot(w, a, b);
        ASSERT_GE(k, 0);
        const Flat g0 = Corner(w, a, k), g1 = Corner(w, a, (k + 1) % 3);
        const Flat g = F(segs[i]->mEnd);
        EXPECT_NEAR(SegDist(g0, g1, g), 0, 1e-4f);
        const Flat want = GateRule(g0, g1, F(segs[i]->mStart), d);
        EXPECT_NEAR(Dist(g, want), 0, 1e-4f);
    }
}

class PathFinding : public WalkBoxesFixture {};

TEST_F(PathFinding, CorridorsAgainstTheShortestRoute) {
    struct Case {
        const char* name;
        GridMesh mesh;
        Flat s, d;
        bool shortest;   // the gate-point rule gives the shortest route here
    } cases[] = {
        {"convex block", GridMesh::Rect(4, 4), {0.3f, 0.2f}, {3.6f, 3.1f}, true},
        {"straight corridor", GridMesh::Rect(8, 1), {0.2f, 0.7f}, {7.5f, 0.2f}, true},
        {"corridor, in one cell's width", GridMesh::Rect(8, 1), {0.5f, 0.5f}, {7.5f, 0.5f}, true},
        {"L corridor", GridMesh::Rect(5, 1).Add(4, 1).Add(4, 2).Add(4, 3), {0.3f, 0.5f}, {4.5f, 3.6f}, false},
        {"L corridor, other way", GridMesh::Rect(5, 1).Add(4, 1).Add(4, 2).Add(4, 3), {4.2f, 3.8f}, {0.1f, 0.1f},
         false},
        {"U corridor", GridMesh::Rect(5, 1).Add(0, 1).Add(0, 2).Add(4, 1).Add(4, 2).Add(0, 3).Add(1, 3).Add(4, 3).Add(3, 3),
         {1.5f, 3.5f}, {3.5f, 3.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkBoxes w;
        c.mesh.Build(w);
        WalkPath path;
        ASSERT_TRUE(w.FindPath(Vector3(c.s.x, 0, c.s.z), Vector3(c.d.x, 0, c.d.z), 0, path, false));
        CheckRoute(w, path, c.s, c.d);
        const float best = Shortest(w, c.s, c.d);
        ASSERT_GT(best, 0);
        EXPECT_GE(path.GetLength(), best - 1e-3f);
        if (c.shortest) EXPECT_NEAR(path.GetLength(), best, 1e-3f);
        else std::printf("  %s: route %.4f, shortest %.4f (%.3f x)\n", c.name, path.GetLength(), best,
                         path.GetLength() / best);
        EXPECT_TRUE(path.PathReachedRequestedDestination());
    }
}

// Random cells of a 6x6 grid with moved inner vertices. Every found route
// passes the checks; a reachable destination the search misses is counted
// (the open list keeps one element per cost + estimate, so ties can lose a
// route) and printed rather than hidden.
TEST_F(PathFinding, RandomMeshesAgainstTheIndependentSearch) {
    int found = 0, missed = 0, unreachable = 0;
    float worst = 1.0f;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        GridMesh mesh;
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < 6; ++z)
                if (rng() % 100 < 65) mesh.Add(x, z);
        if (mesh.mCells.size() < 2) continue;
        WalkBoxes w;
        mesh.Build(w, 0.25f, seed);
        std::vector<std::pair<int, int>> cells(mesh.mCells.begin(), mesh.mCells.end());
        std::uniform_real_distribution<float> in(0.1f, 0.9f);
        auto pick = [&] {
            const auto& c = cells[rng() % cells.size()];
            for (;;) {
                const Flat p{c.first + in(rng), c.second + in(rng)};
                if (InsideOpen(w, p)) return p;
            }
        };
        const Flat s = pick(), d = pick();
        SCOPED_TRACE("seed " + std::to_string(seed));
        WalkPath path;
        const bool ok = w.FindPath(Vector3(s.x, 0, s.z), Vector3(d.x, 0, d.z), 0, path, false);
        const int st = OwnContaining(w, s), dt = OwnContaining(w, d);
        ASSERT_GE(st, 0);
        ASSERT_GE(dt, 0);
        if (!Reachable(w, st, dt)) {
            EXPECT_FALSE(ok);
            ++unreachable;
            continue;
        }
        if (!ok) {
            ++missed;
            continue;
        }
        ++found;
        CheckRoute(w, path, s, d);
        const float best = Shortest(w, s, d);
        ASSERT_GT(best, 0);
        EXPECT_GE(path.GetLength(), best - 1e-3f);
        worst = std::fmax(worst, path.GetLength() / best);
    }
    std::printf("  random meshes: %d found, %d reachable but missed, %d unreachable; longest route %.3f x shortest\n",
                found, missed, unreachable, worst);
    EXPECT_GT(found, 20);
}

TEST_F(PathFinding, StartAndDestinationCases) {
    WalkBoxes w;
    GridMesh::Rect(4, 1).Build(w);
    WalkPath path;

    // One triangle: one straight segment, whatever the radius.
    for (float r : {0.0f, 0.3f}) {
        ASSERT_TRUE(w.FindPath(Vector3(0.6f, 0, 0.1f), Vector3(0.9f, 0, 0.3f), r, path, true));
        ASSERT_EQ(path.mPath.size(), 1);
        EXPECT_EQ(path.mTriangles, (Set<int>{0}));
    }

    // A start beside the walk boxes moves onto them; the request is kept.
    ASSERT_TRUE(w.FindPath(Vector3(-1, 0, 0.5f), Vector3(3.5f, 0, 0.5f), 0, path, false));
    ExpectNear(path.mStart, Vector3(0, 0, 0.5f));
    ExpectNear(path.mPath.head()->GetStart(), Vector3(0, 0, 0.5f));
    EXPECT_EQ(path.mRequestedStart, Vector3(-1, 0, 0.5f));

    // A destination beside the walk boxes is reached at its projection; the
    // request counts as reached only within 0.01 of it.
    for (const auto& [beside, reached] : {std::pair{0.5f, false}, std::pair{0.01f, false}, std::pair{0.005f, true}}) {
        ASSERT_TRUE(w.FindPath(Vector3(0.5f, 0, 0.5f), Vector3(4 + beside, 0, 0.5f), 0, path, false));
        ExpectNear(path.mEnd, Vector3(4, 0, 0.5f));
        EXPECT_EQ(path.PathReachedRequestedDestination(), reached) << beside;
    }

    // A disabled start triangle is left through its open neighbours.
    w.DisableTri(0, true);
    EXPECT_TRUE(w.FindPath(Vector3(0.7f, 0, 0.2f), Vector3(3.5f, 0, 0.5f), 0, path, false));
    w.EnableAllTris();

    // A disabled destination cell: no route without retry; with it, the route
    // ends at the point of the best triangle nearest the destination.
    w.DisableTri(6, true);
    w.DisableTri(7, true);
    EXPECT_FALSE(w.FindPath(Vector3(0.5f, 0, 0.5f), Vector3(3.5f, 0, 0.5f), 0, path, false));
    EXPECT_EQ(path.mPath.size(), 0);
    ASSERT_TRUE(w.FindPath(Vector3(0.5f, 0, 0.5f), Vector3(3.5f, 0, 0.5f), 0, path, true));
    ExpectNear(path.mEnd, Vector3(3, 0, 0.5f));
    EXPECT_EQ(path.mRequestedEnd, path.mEnd);   // the retry asked for that point
    CheckRoute(w, path, {0.5f, 0.5f}, {3, 0.5f});
    // The same at the other end fails: the retry's point lies on the edge
    // the disabled cell shares, and a point on a shared edge belongs to the
    // lower triangle, here the disabled one, which no route enters.
    w.EnableAllTris();
    w.DisableTri(0, true);
    w.DisableTri(1, true);
    EXPECT_FALSE(w.FindPath(Vector3(3.5f, 0, 0.5f), Vector3(0.5f, 0, 0.5f), 0, path, true));
    ExpectNear(path.mRequestedEnd, Vector3(1, 0, 0.5f));   // the retry was made

    // Off every triangle, even after projection: nothing but the requests.
    WalkBoxes empty;
    EXPECT_FALSE(empty.FindPath(Vector3(1, 0, 1), Vector3(2, 0, 2), 0, path, true));
    EXPECT_EQ(path.mRequestedEnd, Vector3(2, 0, 2));
    EXPECT_FALSE(w.FindPath(Vector3(NAN, 0, 0), Vector3(2, 0, 2), 0, path, true));

    // A vertex a script moved to no number closes the gates through it.
    w.EnableAllTris();
    w.mVerts[w.mTris[2].mVerts[1]].mPos.x = NAN;
    EXPECT_FALSE(w.FindPath(Vector3(0.5f, 0, 0.5f), Vector3(3.5f, 0, 0.5f), 0, path, false));
}

// A corridor one quad wide along an S (three straights of length 4 joined
// by two half turns of radius 1, so that it runs away from a destination at
// its far end and back), each quad two triangles, every vertex moved by up
// to 0.1: a strip, so a route from one triangle to another crosses the gates
// between them in index order and its gate points follow from the rule
// alone, chained from the start. Round the turns the route's line misses the
// gates beyond their ends, where the two parameters clamped each on its own
// part ways with a nearest-point search.
TEST_F(PathFinding, AnSCorridorFollowsTheGateRuleGateByGate) {
    // The centre line: points and their directions.
    std::vector<std::pair<Flat, Flat>> centre;
    auto straight = [&](Flat from, float dir) {
        for (int i = 0; i < 8; ++i) centre.push_back({{from.x + dir * 0.5f * i, from.z}, {dir, 0}});
    };
    auto turn = [&](Flat c, float dir) {   // from below c round to above it, bulging towards dir
        for (int i = 0; i < 6; ++i) {
            const float a = 3.14159265f * i / 6;
            centre.push_back({{c.x + dir * std::sin(a), c.z - std::cos(a)}, {dir * std::cos(a), std::sin(a)}});
        }
    };
    straight({0, 0}, 1);
    turn({4, 1}, 1);
    straight({4, 2}, -1);
    turn({0, 3}, -1);
    straight({0, 4}, 1);
    centre.push_back({{4, 4}, {1, 0}});
    const int kSections = int(centre.size());
    WalkBoxes w;
    std::mt19937 rng(51);
    auto jitter = [&] { return (float(rng()) / 4294967296.0f * 2.0f - 1.0f) * 0.1f; };
    for (const auto& [p, dir] : centre)
        for (float side : {0.4f, -0.4f}) {
            WalkBoxes::Vert v;
            v.mPos = Vector3(p.x - dir.z * side + jitter(), 0.0f, p.z + dir.x * side + jitter());
            w.mVerts.Push_Back(v);
        }
    for (int i = 0; i + 1 < kSections; ++i) {
        const int l0 = 2 * i, r0 = 2 * i + 1, l1 = 2 * i + 2, r1 = 2 * i + 3;
        WalkBoxes::Tri t1, t2;
        t1.mVerts[0] = l0, t1.mVerts[1] = r0, t1.mVerts[2] = r1;
        t2.mVerts[0] = l0, t2.mVerts[1] = r1, t2.mVerts[2] = l1;
        w.mTris.Push_Back(t1);
        w.mTris.Push_Back(t2);
    }
    w.UpdateAll();
    // A point across quad q: u from its left (0) to its right (1) side, v along it.
    auto at = [&](int q, float u, float v) {
        auto mix = [](Flat a, Flat b, float t) { return Flat{a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)}; };
        const Flat l = mix(F(w.mVerts[2 * q].mPos), F(w.mVerts[2 * q + 2].mPos), v);
        const Flat r = mix(F(w.mVerts[2 * q + 1].mPos), F(w.mVerts[2 * q + 3].mPos), v);
        return mix(l, r, u);
    };
    struct Case {
        int fromQuad;
        float fu, fv;
        int toQuad;
        float tu, tv, radius;
    } cases[] = {
        {0, 0.5f, 0.3f, 30, 0.5f, 0.6f, 0.0f},  {1, 0.2f, 0.5f, 20, 0.8f, 0.5f, 0.0f},
        {3, 0.9f, 0.2f, 26, 0.1f, 0.7f, 0.0f},  {29, 0.3f, 0.4f, 2, 0.6f, 0.5f, 0.0f},
        {10, 0.5f, 0.5f, 22, 0.5f, 0.5f, 0.0f}, {0, 0.8f, 0.2f, 16, 0.2f, 0.8f, 0.1f},
        {30, 0.5f, 0.8f, 5, 0.4f, 0.1f, 0.1f},
    };
    for (const Case& c : cases) {
        const Flat s = at(c.fromQuad, c.fu, c.fv), d = at(c.toQuad, c.tu, c.tv);
        SCOPED_TRACE("quads " + std::to_string(c.fromQuad) + " to " + std::to_string(c.toQuad) + ", radius " +
                     std::to_string(c.radius));
        const int st = OwnContaining(w, s), dt = OwnContaining(w, d);
        ASSERT_GE(st, 0);
        ASSERT_GE(dt, 0);
        std::vector<Flat> want{s};
        const int step = dt > st ? 1 : -1;
        for (int t = st; t != dt; t += step) {
            const int k = GateSlot(w, t, t + step);
            ASSERT_GE(k, 0);
            const auto [g0, g1] = ShrunkGate(w, t, k, c.radius);
            want.push_back(GateRule(g0, g1, want.back(), d));
        }
        want.push_back(d);

        WalkPath path;
        ASSERT_TRUE(w.FindPath(Vector3(s.x, 0, s.z), Vector3(d.x, 0, d.z), c.radius, path, false));
        std::vector<Flat> got{F(path.mPath.head()->GetStart())};
        for (PathBase* p : path.mPath) got.push_back(F(p->GetEnd()));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(Dist(got[i], want[i]), 0, 1e-4f) << "point " << i;
    }
}

// With a radius every gate is crossed that far in from its ends: in a
// corridor one cell wide the gate points keep off the walls by the radius
// (along a cell's diagonal, by the radius over the square root of 2).
TEST_F(PathFinding, GatesAreShrunkByTheRadius) {
    WalkBoxes w;
    GridMesh::Rect(8, 1).Build(w);
    WalkPath path;
    for (float r : {0.1f, 0.3f}) {
        SCOPED_TRACE(r);
        ASSERT_TRUE(w.FindPath(Vector3(0.5f, 0, 0.05f), Vector3(7.5f, 0, 0.95f), r, path, false));
        int gates = 0;
        for (PathBase* p : path.mPath) {
            if (p == path.mPath.tail()) break;
            const float z = p->GetEnd().z;
            EXPECT_GE(z, r / std::sqrt(2.0f) - 1e-5f);
            EXPECT_LE(z, 1 - r / std::sqrt(2.0f) + 1e-5f);
            ++gates;
        }
        EXPECT_EQ(gates, 13);   // one gate for each triangle entered after the first
    }
}

// A start triangle with two gates whose cost + estimate come out exactly
// equal (the mesh is its own mirror image in z): the open list keeps the one
// entered first, so whether the destination behind the second is reached
// depends on the triangle's vertex order.
TEST_F(PathFinding, OfTwoEqualGatesOnlyTheFirstIsKept) {
    for (bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst ? "lower gate first" : "upper gate first");
        WalkBoxes w;
        const Vector3 a(0, 0, 0), b(1, 0, 1), c(1, 0, -1), p1(0, 0, 1), p2(0, 0, -1), x(-1, 0, 0);
        if (lowerFirst) w.AddTri(a, c, b, false);
        else w.AddTri(a, b, c, false);
        w.AddTri(a, b, p1, false);   // a dead end above
        w.AddTri(a, c, p2, false);   // the way on below
        w.AddTri(a, p2, x, false);   // the destination's triangle
        WalkPath path;
        const Vector3 s(0.6f, 0, 0), d(-0.5f, 0, 0);
        EXPECT_EQ(w.FindPath(s, d, 0, path, false), lowerFirst);
        // The retry ends at the dead end's point nearest the destination.
        EXPECT_TRUE(w.FindPath(s, d, 0, path, true));
        ExpectNear(path.mEnd, lowerFirst ? d : a);
    }
}

// The search stated plainly: elements owned one by one, an ordered set by
// cost + estimate that refuses a value already open, parents by pointer.
// The engine's search must give the same route, point for point, and expand
// the same triangles.
struct PlainElement {
    int from, to, edge;
    float cost, estimate;
    const PlainElement* parent;
    Vector3 gate;
};
struct PlainOrder {
    bool operator()(const PlainElement* a, const PlainElement* b) const {
        return a->cost + a->estimate < b->cost + b->estimate;
    }
};
struct PlainRoute {
    bool ok = false;
    std::vector<Vector3> points;
    std::vector<int> tris;     // the triangle of each piece
    std::vector<int> visited;
};

PlainRoute PlainSearch(WalkBoxes& w, const Vector3& start, const Vector3& dest, float r, bool retry) {
    PlainRoute out;
    for (WalkBoxes::Tri& t : w.mTris) t.mFlags.Clear(WalkBoxes::eTriVisited);
    auto resolve = [&](const Vector3& p, Vector3& at) {
        at = p;
        int t = w.GetTriangleContainingPoint(at);
        if (t < 0) {
            w.GetPointOnWalkBoxes(p, r, &at, false, -1.0f);
            t = w.GetTriangleContainingPoint(at);
        }
        return t;
    };
    Vector3 S, D;
    const int st = resolve(start, S), dt = resolve(dest, D);
    if (st < 0 || dt < 0) return out;
    if (st == dt) {
        out.ok = true;
        out.points = {S, D};
        out.tris = {st};
        return out;
    }
    std::vector<std::unique_ptr<PlainElement>> all;
    std::set<PlainElement*, PlainOrder> open;
    auto add = [&](int from, int edge, const Vector3& prev, const PlainElement* parent) {
        all.push_back(std::make_unique<PlainElement>());
        PlainElement* e = all.back().get();
        e->from = from;
        e->to = w.mTris[from].mEdgeInfo[edge].mEdgeDest;
        e->edge = edge;
        e->gate = w.GetGatePoint(from, edge, r, prev, D);
        e->cost = (parent ? parent->cost : 0.0f) + e->gate.Distance(prev);
        e->estimate = D.Distance(e->gate);
        e->parent = parent;
        if (std::isfinite(e->cost + e->estimate)) open.insert(e);
    };
    auto usable = [&](int t, int j, int closed) {
        const WalkBoxes::Edge& g = w.mTris[t].mEdgeInfo[j];
        return g.mEdgeFlags.Test(WalkBoxes::eEdgeHasNeighbour) && !w.mTris[g.mEdgeDest].mFlags.Test(closed);
    };
    for (int j = 0; j < 3; ++j)
        if (usable(st, j, WalkBoxes::eTriClosed)) add(st, j, S, nullptr);
    int bestTri = -1;
    float bestEstimate = 1e8f;
    while (!open.empty()) {
        PlainElement* e = *open.begin();
        open.erase(open.begin());
        w.mTris[e->from].mFlags.Set(WalkBoxes::eTriVisited);
        if (e->estimate <= bestEstimate) {
            bestEstimate = e->estimate;
            bestTri = e->to;
        }
        if (e->to == dt) {
            out.ok = true;
            out.points = {D};
            out.tris = {e->to};
            for (const PlainElement* x = e; x; x = x->parent) {
                out.points.insert(out.points.begin(), x->gate);
                out.tris.insert(out.tris.begin(), x->from);
            }
            out.points.insert(out.points.begin(), S);
            break;
        }
        if (w.mTris[e->to].mFlags.Test(WalkBoxes::eTriClosed)) continue;
        for (int j = 0; j < 3; ++j)
            if (usable(e->to, j, WalkBoxes::eTriVisited | WalkBoxes::eTriClosed)) add(e->to, j, e->gate, e);
    }
    Vector3 Q;
    if (!out.ok && bestTri >= 0 && retry && w.GetPointOnTri(bestTri, D, r, &Q)) return PlainSearch(w, S, Q, r, false);
    for (int t = 0; t < w.mTris.GetSize(); ++t)
        if (w.mTris[t].mFlags.Test(WalkBoxes::eTriVisited)) out.visited.push_back(t);
    return out;
}

// Random grids up to 14x14 cells, some with moved vertices and some exactly
// regular (where equal cost + estimate values are common), with switched-off
// triangles, two radii and both retry settings; several searches per mesh
// run one after another as a walker's would.
TEST_F(PathFinding, RoutesMatchTheSearchStatedPlainly) {
    int compared = 0, reached = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed * 7919u);
        const int side = 3 + int(rng() % 12);
        GridMesh mesh;
        for (int x = 0; x < side; ++x)
            for (int z = 0; z < side; ++z)
                if (rng() % 100 < 75) mesh.Add(x, z);
        if (mesh.mCells.size() < 2) continue;
        WalkBoxes w;
        mesh.Build(w, seed % 2 ? 0.3f : 0.0f, seed);
        for (int t = 0; t < w.mTris.GetSize(); ++t)
            if (rng() % 100 < 8) w.DisableTri(t, true);
        std::uniform_real_distribution<float> at(-0.5f, float(side) + 0.5f);
        for (int q = 0; q < 6; ++q) {
            const Vector3 s(at(rng), 0, at(rng)), d(at(rng), 0, at(rng));
            const float r = q % 3 == 2 ? 0.15f : 0.0f;
            const bool retry = q % 2 == 1;
            SCOPED_TRACE("seed " + std::to_string(seed) + " search " + std::to_string(q));
            const PlainRoute want = PlainSearch(w, s, d, r, retry);
            WalkPath path;
            const bool ok = w.FindPath(s, d, r, path, retry);
            ASSERT_EQ(ok, want.ok);
            std::vector<int> visited;
            for (int t = 0; t < w.mTris.GetSize(); ++t)
                if (w.mTris[t].mFlags.Test(WalkBoxes::eTriVisited)) visited.push_back(t);
            EXPECT_EQ(visited, want.visited);
            ++compared;
            if (!ok) continue;
            ++reached;
            std::vector<Vector3> points;
            std::vector<int> tris;
            for (PathBase* p : path.mPath) {
                if (points.empty()) points.push_back(p->GetStart());
                points.push_back(p->GetEnd());
                tris.push_back(static_cast<const PathSegment*>(p)->mTriangle);
            }
            EXPECT_EQ(points, want.points);
            EXPECT_EQ(tris, want.tris);
        }
    }
    // Both outcomes must be exercised for the comparison to mean anything.
    EXPECT_GT(reached, compared / 3);
    EXPECT_LT(reached, compared);
}

// The same comparison bit for bit, on meshes away from the unit grid: hills
// (so gates are not level), a large scale and a far origin (so roundings
// differ from lane to lane), and radii up to longer than half an edge (so
// shrunk gates come out reversed). Lengths and gate points must carry the
// plain search's bits, not merely compare equal.
TEST_F(PathFinding, RoutesKeepThePlainSearchsBitsOnUnevenMeshes) {
    struct Case {
        const char* name;
        float scale, offset, hills;
        float radii[3];
    } cases[] = {
        {"hills", 1.0f, 0.0f, 0.4f, {0.0f, 0.1f, 0.35f}},
        {"large and far", 37.3f, 9000.0f, 3.0f, {0.0f, 2.0f, 25.0f}},
        {"small, below the origin", 0.013f, -0.5f, 0.002f, {0.0f, 0.001f, 0.009f}},
    };
    auto bits = [](const std::vector<Vector3>& v) {
        std::vector<uint32_t> out(v.size() * 3);
        if (!v.empty()) std::memcpy(out.data(), v.data(), out.size() * sizeof(uint32_t));
        return out;
    };
    for (const Case& c : cases) {
        int reached = 0, searches = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            std::mt19937 rng(seed * 104729u);
            const int side = 4 + int(rng() % 9);
            GridMesh mesh;
            for (int x = 0; x < side; ++x)
                for (int z = 0; z < side; ++z)
                    if (rng() % 100 < 80) mesh.Add(x, z);
            if (mesh.mCells.size() < 2) continue;
            WalkBoxes w;
            mesh.Build(w, 0.3f, seed);
            std::uniform_real_distribution<float> hill(-c.hills, c.hills);
            for (int v = 0; v < w.mVerts.GetSize(); ++v) {
                Vector3& p = w.mVerts[v].mPos;
                p = Vector3(p.x * c.scale + c.offset, hill(rng), p.z * c.scale + c.offset);
            }
            w.UpdateAll();
            for (int t = 0; t < w.mTris.GetSize(); ++t)
                if (rng() % 100 < 6) w.DisableTri(t, true);
            std::uniform_real_distribution<float> at(-0.3f, float(side) + 0.3f);
            for (int q = 0; q < 9; ++q) {
                const Vector3 s(at(rng) * c.scale + c.offset, 0, at(rng) * c.scale + c.offset);
                const Vector3 d(at(rng) * c.scale + c.offset, 0, at(rng) * c.scale + c.offset);
                const float r = c.radii[q % 3];
                const bool retry = q % 2 == 0;
                SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + " search " + std::to_string(q));
                const PlainRoute want = PlainSearch(w, s, d, r, retry);
                WalkPath path;
                ASSERT_EQ(w.FindPath(s, d, r, path, retry), want.ok);
                ++searches;
                std::vector<int> visited;
                for (int t = 0; t < w.mTris.GetSize(); ++t)
                    if (w.mTris[t].mFlags.Test(WalkBoxes::eTriVisited)) visited.push_back(t);
                EXPECT_EQ(visited, want.visited);
                if (!want.ok) continue;
                ++reached;
                std::vector<Vector3> points;
                std::vector<uint32_t> lengths, wantLengths;
                for (PathBase* p : path.mPath) {
                    const PathSegment* seg = static_cast<const PathSegment*>(p);
                    if (points.empty()) points.push_back(seg->mStart);
                    points.push_back(seg->mEnd);
                    uint32_t k;
                    std::memcpy(&k, &seg->mLength, sizeof k);
                    lengths.push_back(k);
                }
                for (size_t i = 0; i + 1 < want.points.size(); ++i) {
                    const float len = want.points[i].Distance(want.points[i + 1]);
                    uint32_t k;
                    std::memcpy(&k, &len, sizeof k);
                    wantLengths.push_back(k);
                }
                EXPECT_EQ(bits(points), bits(want.points));
                EXPECT_EQ(lengths, wantLengths);
            }
        }
        SCOPED_TRACE(c.name);
        // Found and failed routes both, or the comparison says little.
        EXPECT_GT(reached, searches / 3);
        EXPECT_LT(reached, searches);
    }
}

// Scripts move vertices without a rebuild: a search after the move must use
// the corners where they are now, not what an earlier search worked out.
TEST_F(PathFinding, SearchesAfterAVertexMovesUseItsNewPlace) {
    WalkBoxes w;
    GridMesh::Rect(6, 6).Build(w);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> nudge(-0.1f, 0.1f);
    const Vector3 s(0.2f, 0, 0.3f), d(5.7f, 0, 5.4f);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (float r : {0.0f, 0.1f}) {
            const PlainRoute want = PlainSearch(w, s, d, r, false);
            WalkPath path;
            ASSERT_EQ(w.FindPath(s, d, r, path, false), want.ok);
            std::vector<Vector3> points;
            for (PathBase* p : path.mPath) {
                if (points.empty()) points.push_back(p->GetStart());
                points.push_back(p->GetEnd());
            }
            EXPECT_EQ(points, want.points);
        }
        // As the script setter moves them.
        for (int v = 0; v < w.mVerts.GetSize(); ++v) {
            w.mVerts[v].mPos.x += nudge(rng);
            w.mVerts[v].mPos.z += nudge(rng);
        }
    }
}

}  // namespace

namespace {

// A walker keeps its path and searches again: whatever the previous route
// (longer, shorter, failed, retried), the reused path must hold exactly what a
// fresh one gets, pieces and triangle set alike.
// A piece that is not a straight segment: a walker standing still.
class Still : public PathBase {
public:
    explicit Still(const Vector3& at) : mAt(at) {}
    Vector3 GetStart() const override { return mAt; }
    Vector3 GetEnd() const override { return mAt; }
    float   GetLength() const override { return 0.0f; }
    Vector3 GetPosition(float) const override { return mAt; }
    Vector3 mAt;
};

// Each piece as its kind, ends, length bits and triangle.
std::vector<std::string> Pieces(const WalkPath& path) {
    std::vector<std::string> out;
    for (PathBase* p : path.mPath) {
        const PathSegment* seg = dynamic_cast<const PathSegment*>(p);
        const float len = p->GetLength();
        uint32_t k;
        std::memcpy(&k, &len, sizeof k);
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %a %a %a - %a %a %a len %08x tri %d", seg ? "segment" : "other",
                      p->GetStart().x, p->GetStart().y, p->GetStart().z, p->GetEnd().x, p->GetEnd().y,
                      p->GetEnd().z, k, seg ? seg->mTriangle : -1);
        out.push_back(buf);
    }
    return out;
}

TEST_F(PathFinding, APathSearchedAgainHoldsWhatAFreshOneGets) {
    WalkBoxes w;
    GridMesh::Rect(8, 8).Build(w, 0.25f, 3);
    for (int t = 0; t < w.mTris.GetSize(); ++t)
        if (t % 7 == 3) w.DisableTri(t, true);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> at(-1.0f, 9.0f);
    WalkPath kept;
    int reached = 0, failed = 0, retried = 0;
    for (int q = 0; q < 200; ++q) {
        SCOPED_TRACE("search " + std::to_string(q));
        const Vector3 s(at(rng), 0, at(rng)), d(at(rng), 0, at(rng));
        const bool retry = q % 3 != 0;
        WalkPath fresh;
        const bool want = w.FindPath(s, d, 0.0f, fresh, retry);
        ASSERT_EQ(w.FindPath(s, d, 0.0f, kept, retry), want);
        (want ? reached : failed)++;
        EXPECT_EQ(kept.mTriangles, fresh.mTriangles);
        // The set is the triangles of the pieces, nothing else.
        Set<int> ofPieces;
        for (PathBase* p : fresh.mPath) ofPieces.insert(static_cast<const PathSegment*>(p)->mTriangle);
        EXPECT_EQ(fresh.mTriangles, ofPieces);
        if (want && !(fresh.mRequestedEnd == d)) ++retried;
        EXPECT_EQ(Pieces(kept), Pieces(fresh));
        EXPECT_EQ(kept.mRequestedEnd, fresh.mRequestedEnd);
        // A piece of another kind left in the path is not reused.
        if (q % 5 == 0) kept.mPath.push_back(new Still(s));
    }
    EXPECT_GT(reached, 20);
    EXPECT_GT(failed, 5);
    EXPECT_GT(retried, 5);
}

}  // namespace
