// Path finding on square grids of about 100 to 100,000 triangles (moved
// inner vertices, a wall of disabled cells across the middle with a gap at
// one end, the route from one corner to the opposite one) against a plain
// Dijkstra and a plain A* over the same triangle adjacency with centroid
// distances and a binary heap, the textbook searches. Side by side the ratio
// should stay flat as the mesh grows; "visited" counts the triangles the
// search expanded.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"
#include "ObjectModel/MetaStream.h"

namespace {

struct Mesh {
    WalkBoxes boxes;
    Vector3 start, dest;
};

// side x side cells, two triangles each.
std::unique_ptr<Mesh> MakeMesh(int side) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    StdGlobals::Initialize();
    MetaStream::Initialize();
    auto m = std::make_unique<Mesh>();
    WalkBoxes& w = m->boxes;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) {
            WalkBoxes::Vert& v = w.mVerts.Push_Back();
            const bool inner = x > 0 && z > 0 && x < side && z < side;
            v.mPos = Vector3(float(x) + (inner ? jitter(rng) : 0.0f), 0.0f, float(z) + (inner ? jitter(rng) : 0.0f));
        }
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const int a = z * (side + 1) + x, b = a + 1, d = a + side + 1, e = d + 1;
            WalkBoxes::Tri& t = w.mTris.Push_Back();
            t.mVerts[0] = a, t.mVerts[1] = b, t.mVerts[2] = e;
            WalkBoxes::Tri& u = w.mTris.Push_Back();
            u.mVerts[0] = a, u.mVerts[1] = e, u.mVerts[2] = d;
            if (x == side / 2 && z < side * 4 / 5) {
                t.mFlags.Set(WalkBoxes::eTriDisabled);
                u.mFlags.Set(WalkBoxes::eTriDisabled);
            }
        }
    w.UpdateAll();
    m->start = Vector3(0.3f, 0.0f, 0.4f);
    m->dest = Vector3(float(side) - 0.3f, 0.0f, 0.4f);
    return m;
}

int SideFor(int64_t triangles) { return int(std::lround(std::sqrt(double(triangles) / 2.0))); }

Mesh& MeshOf(int64_t triangles) {
    static std::map<int64_t, std::unique_ptr<Mesh>> sMeshes;
    auto& m = sMeshes[triangles];
    if (!m) m = MakeMesh(SideFor(triangles));
    return *m;
}

void BM_FindPath(benchmark::State& state) {
    Mesh& m = MeshOf(state.range(0));
    WalkPath path;
    for (auto _ : state) {
        const bool ok = m.boxes.FindPath(m.start, m.dest, 0.0f, path, true);
        benchmark::DoNotOptimize(ok);
    }
    int visited = 0;
    for (const WalkBoxes::Tri& t : m.boxes.mTris) visited += t.mFlags.Test(WalkBoxes::eTriVisited);
    state.counters["triangles"] = double(m.boxes.mTris.GetSize());
    state.counters["visited"] = double(visited);
    state.counters["length"] = path.GetLength();
}

std::vector<Vector3> Centres(const WalkBoxes& w) {
    std::vector<Vector3> centre(static_cast<size_t>(w.mTris.GetSize()));
    for (int t = 0; t < w.mTris.GetSize(); ++t)
        centre[size_t(t)] = (w.mVerts[w.mTris[t].mVerts[0]].mPos + w.mVerts[w.mTris[t].mVerts[1]].mPos +
                             w.mVerts[w.mTris[t].mVerts[2]].mPos) / 3.0f;
    return centre;
}

// The textbook search from one triangle to another over open triangles with
// centroid distances and a binary heap: with a goal, A* (the straight
// distance to it as the estimate), without, Dijkstra. Gives the number of
// triangles expanded; the parents lead back from the destination. Not
// inlined, so that instruction counts can be taken of it alone.
using Item = std::pair<float, int>;
struct OpenList : std::priority_queue<Item, std::vector<Item>, std::greater<Item>> {
    void Clear() { c.clear(); }
};
// What a search works in; kept from one search to the next, it is allocated only once.
struct SearchArrays {
    std::vector<float> dist;
    std::vector<char> done;
    OpenList open;
};
__attribute__((noinline)) int Search(const WalkBoxes& w, const std::vector<Vector3>& centre, int from, int to,
                                     const Vector3* goal, std::vector<int>& parent, SearchArrays& arrays) {
    const size_t n = centre.size();
    std::vector<float>& dist = arrays.dist;
    std::vector<char>& done = arrays.done;
    OpenList& open = arrays.open;
    dist.assign(n, 1e30f);
    done.assign(n, 0);
    open.Clear();
    parent.assign(n, -1);
    auto estimate = [&](int t) { return goal ? centre[size_t(t)].Distance(*goal) : 0.0f; };
    dist[size_t(from)] = 0;
    open.push({estimate(from), from});
    int visited = 0;
    while (!open.empty()) {
        const int t = open.top().second;
        open.pop();
        if (done[size_t(t)]) continue;
        done[size_t(t)] = 1;
        ++visited;
        if (t == to) break;
        for (int k = 0; k < 3; ++k) {
            const int u = w.mTris[t].mEdgeInfo[k].mEdgeDest;
            if (u < 0 || done[size_t(u)] || w.mTris[u].mFlags.Test(WalkBoxes::eTriClosed)) continue;
            const float nd = dist[size_t(t)] + centre[size_t(t)].Distance(centre[size_t(u)]);
            if (nd < dist[size_t(u)]) {
                dist[size_t(u)] = nd;
                parent[size_t(u)] = t;
                open.push({nd + estimate(u), u});
            }
        }
    }
    return visited;
}

// `reuse`: the search's arrays and open list are kept from one search to the
// next, as FindPath keeps its own; otherwise each search makes them anew.
void RunBaseline(benchmark::State& state, bool aStar, bool reuse = false) {
    Mesh& m = MeshOf(state.range(0));
    const WalkBoxes& w = m.boxes;
    const std::vector<Vector3> centre = Centres(w);
    std::vector<int> parent, route;
    SearchArrays kept;
    int visited = 0;
    for (auto _ : state) {
        SearchArrays fresh;
        // The containment scans the search starts with, as FindPath's do.
        const int from = w.GetTriangleContainingPoint(m.start), to = w.GetTriangleContainingPoint(m.dest);
        visited = Search(w, centre, from, to, aStar ? &m.dest : nullptr, parent, reuse ? kept : fresh);
        route.clear();
        for (int t = to; t >= 0; t = parent[size_t(t)]) route.push_back(t);
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["triangles"] = double(w.mTris.GetSize());
    state.counters["visited"] = double(visited);
}

void BM_DijkstraBaseline(benchmark::State& state) { RunBaseline(state, false); }
void BM_AStarBaseline(benchmark::State& state) { RunBaseline(state, true); }
void BM_AStarBaselineReused(benchmark::State& state) { RunBaseline(state, true, true); }

}  // namespace

BENCHMARK(BM_FindPath)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarBaseline)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarBaselineReused)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DijkstraBaseline)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
