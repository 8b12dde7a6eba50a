#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/JobManager_Async.h"
#include "Foundation/JobShares.h"
#include "Render/D3DMesh.h"
#include "Render/MeshPrediction.h"

namespace {

// A mesh of strips over the vertices that have faces, with what makes the
// shared sums go wrong if they add in another order or miss a corner.
struct MeshCase {
    const char* name;
    int vertices;
    std::vector<std::pair<int, int>> faceless;   // [first, end) ranges without a face
    bool scattered;                              // some triangles reach across the whole mesh
    bool descending = false;                     // strips from the last vertex to the first
};

struct Inputs {
    D3DMesh mesh;
    std::vector<float> positions, uv, normals;
};

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

void Build(const MeshCase& c, Inputs& in) {
    uint32_t seed = 12345;
    const int n = c.vertices;
    std::vector<bool> hasFace(size_t(n), true);
    for (auto [first, end] : c.faceless)
        for (int i = first; i < end; ++i) hasFace[size_t(i)] = false;
    std::vector<uint32_t> faced;
    for (int i = 0; i < n; ++i)
        if (hasFace[size_t(i)]) faced.push_back(uint32_t(i));
    if (c.descending) std::reverse(faced.begin(), faced.end());

    for (int i = 0; i < n; ++i) {
        in.positions.push_back(float(i % 97) + float(Next(seed) % 1000) * 1e-3f);
        in.positions.push_back(float(i / 97));
        in.positions.push_back(float(Next(seed) % 1000) * 1e-2f);
        // UVs on a coarse grid, so some triangles map to no area.
        in.uv.push_back(float(Next(seed) % 4) * 0.25f);
        in.uv.push_back(float(Next(seed) % 4) * 0.25f);
        const float a = float(Next(seed) % 6283) * 1e-3f;
        in.normals.push_back(std::cos(a));
        in.normals.push_back(std::sin(a));
        in.normals.push_back(i % 1001 == 7 ? std::numeric_limits<float>::quiet_NaN() : 0.0f);
    }

    std::vector<uint32_t>& idx = in.mesh.mIndices;
    for (size_t j = 0; j + 2 < faced.size(); ++j) {
        uint32_t a = faced[j], b = faced[j + 1], d = faced[j + 2];
        if (j % 97 == 5) b = a;                                   // a vertex twice: added twice
        if (j % 89 == 3) in.positions[3 * d] = in.positions[3 * a];   // no area
        if (c.scattered && j % 13 == 0) d = faced[Next(seed) % faced.size()];
        idx.insert(idx.end(), {a, b, d});
    }
    const int triangles = int(idx.size() / 3);
    // Sets of odd lengths, an empty one, and last one drawing a range again
    // (its vertices are in two sets).
    int start = 0;
    auto addSet = [&](int count) {
        D3DMesh::TriangleSet set;
        set.mStartIndex = 3 * start;
        set.mNumPrimitives = count;
        in.mesh.mTriangleSets.Push_Back(set);
        start += count;
    };
    for (int count : {1, 5, 63, 0, 1027})
        if (start + count <= triangles) addSet(count);
    addSet(triangles - start);
    D3DMesh::TriangleSet again;
    again.mStartIndex = 3 * (triangles / 3);
    again.mNumPrimitives = triangles / 4 + 2;
    in.mesh.mTriangleSets.Push_Back(again);
}

struct Predicted {
    std::vector<float> normals, tangents;
    std::vector<float> tangentsInOne;   // both tangent steps in one call
};

Predicted Predict(const Inputs& in, JobShares* shares) {
    const int n = int(in.positions.size() / 3);
    const size_t floats = MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(in.mesh), shares);
    // Exactly the floats asked for, so a sanitizer sees any use past them.
    std::vector<float> scratch(floats, -1.0f);
    Predicted p;
    p.normals.assign(2 * size_t(n), -7.0f);
    p.tangents.assign(2 * size_t(n), -7.0f);
    MeshPrediction::PredictNormals(in.mesh, in.positions.data(), n, p.normals.data(), scratch.data(), shares);
    std::fill(scratch.begin(), scratch.end(), -1.0f);
    MeshPrediction::TangentFaceSums(in.mesh, in.positions.data(), in.uv.data(), n, scratch.data(), shares);
    MeshPrediction::PredictTangents(in.normals.data(), n, scratch.data(), p.tangents.data(), shares);
    std::fill(scratch.begin(), scratch.end(), -1.0f);
    p.tangentsInOne.assign(2 * size_t(n), -7.0f);
    MeshPrediction::PredictTangents(in.mesh, in.positions.data(), in.uv.data(), in.normals.data(), n,
                                    p.tangentsInOne.data(), scratch.data(), shares);
    return p;
}

// Index of the first float that differs in its bits, -1 for none.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], 4) != 0) return long(i);
    return -1;
}

std::vector<std::pair<int, int>> EveryRangeEdge(int vertices) {
    std::vector<std::pair<int, int>> faceless;
    for (int edge = 64; edge < vertices; edge += 64) faceless.push_back({edge - 1 - edge / 64 % 3, edge + edge / 64 % 2});
    return faceless;
}

const std::vector<MeshCase>& Cases() {
    // Large enough to be cut among every thread the tests start.
    static const std::vector<MeshCase> sCases = {
        {"strips", 40037, {}, false},
        // Vertex 0 without a face; faceless stretches covering whole owner
        // ranges and starting inside one; faceless last vertices.
        {"faceless stretches", 41234, {{0, 5}, {3001, 6500}, {12000, 25000}, {41231, 41234}}, false},
        {"scattered triangles", 36001, {{4095, 4161}}, true},
        // Runs of triangles whose highest index is the first of a range of 64.
        {"descending strip", 64 * 600 + 1, {}, false, true},
        {"large", 70003, {{64, 128}, {30000, 30001}, {69990, 70003}}, true},
        // Triangles among a few vertices of one range, the other ranges
        // without a face.
        {"few vertices named", 40000, {{0, 20000}, {20150, 40000}}, false},
        {"few vertices named, scattered", 40000, {{0, 17000}, {17040, 39990}}, true},
        // Vertices around every 64-vertex boundary, where owner ranges meet,
        // without a face.
        {"faceless around every range edge", 38401, EveryRangeEdge(38401), false},
    };
    return sCases;
}

}  // namespace

TEST(MeshPrediction, SharesGiveTheBitsOfOneThread) {
    for (const MeshCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Inputs in;
        Build(c, in);
        const Predicted alone = Predict(in, nullptr);
        EXPECT_EQ(FirstDifference(alone.tangentsInOne, alone.tangents), -1);
        for (int workers : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            JobManager_Async jobs(workers);
            JobShares shares(&jobs);
            EXPECT_GT(MeshPrediction::ScratchFloats(c.vertices, MeshPrediction::Triangles(in.mesh), &shares),
                      MeshPrediction::ScratchFloats(c.vertices, MeshPrediction::Triangles(in.mesh), nullptr))
                << "the case is too small to be shared";
            const Predicted shared = Predict(in, &shares);
            EXPECT_EQ(FirstDifference(shared.normals, alone.normals), -1);
            EXPECT_EQ(FirstDifference(shared.tangents, alone.tangents), -1);
            EXPECT_EQ(FirstDifference(shared.tangentsInOne, alone.tangents), -1);
        }
    }
}

TEST(MeshPrediction, FacelessVerticesTakeThePreviousNormal) {
    Inputs in;
    Build(Cases()[1], in);
    JobManager_Async jobs(3);
    JobShares shares(&jobs);
    const Predicted p = Predict(in, &shares);
    for (int i : {0, 4}) {
        EXPECT_EQ(p.normals[2 * size_t(i)], 0.0f);
        EXPECT_EQ(p.normals[2 * size_t(i) + 1], 0.0f);
    }
    for (auto [i, from] : {std::pair{3001, 3000}, {4500, 3000}, {6499, 3000}, {12000, 11999}, {24999, 11999}}) {
        EXPECT_EQ(p.normals[2 * size_t(i)], p.normals[2 * size_t(from)]) << i;
        EXPECT_EQ(p.normals[2 * size_t(i) + 1], p.normals[2 * size_t(from) + 1]) << i;
    }
}

// The normals and the tangents of one mesh predicted at the same time on two
// threads through the same workers, as a load may.
TEST(MeshPrediction, NormalsAndTangentsRunAtTheSameTime) {
    Inputs in;
    Build(Cases().back(), in);
    const Predicted alone = Predict(in, nullptr);
    JobManager_Async jobs(4);
    JobShares shares(&jobs);
    const int n = Cases().back().vertices;
    const size_t floats = MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(in.mesh), &shares);
    std::vector<float> normalScratch(floats), tangentScratch(floats), normals(2 * size_t(n)), tangents(2 * size_t(n));
    for (int round = 0; round < 4; ++round) {
        std::thread other([&] {
            MeshPrediction::TangentFaceSums(in.mesh, in.positions.data(), in.uv.data(), n, tangentScratch.data(),
                                            &shares);
            MeshPrediction::PredictTangents(in.normals.data(), n, tangentScratch.data(), tangents.data(), &shares);
        });
        MeshPrediction::PredictNormals(in.mesh, in.positions.data(), n, normals.data(), normalScratch.data(), &shares);
        other.join();
        EXPECT_EQ(FirstDifference(normals, alone.normals), -1);
        EXPECT_EQ(FirstDifference(tangents, alone.tangents), -1);
    }
}

// Triangle sets may overlap, so a file can name far more triangles than its
// vertices could make: the shared form, whose scratch grows with the
// triangles, is then not taken.
TEST(MeshPrediction, ScratchStaysBoundedByTheVerticesWhateverTheSetsName) {
    JobManager_Async jobs(4);
    JobShares shares(&jobs);
    const int vertices = 20000;
    EXPECT_GT(MeshPrediction::ScratchFloats(vertices, 2 * vertices, &shares),
              MeshPrediction::ScratchFloats(vertices, 2 * vertices, nullptr));
    for (int64_t triangles : {int64_t(5) * vertices, int64_t(1000) * vertices})
        EXPECT_EQ(MeshPrediction::ScratchFloats(vertices, triangles, &shares),
                  MeshPrediction::ScratchFloats(vertices, triangles, nullptr))
            << triangles;
}
