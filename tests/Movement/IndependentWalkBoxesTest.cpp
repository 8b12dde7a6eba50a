// Walk-box files written by the independent writer (tests/writers/wbox.py)
// from the walk-box layout: vertices, triangles and quads load as written and
// are rebuilt, and what the engine writes of a loaded mesh is byte for byte
// what the writer makes of the same values.
#include "WalkBoxesFixture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "IndependentWriter.h"
#include "TestTempDir.h"

namespace {

class IndependentWalkBoxesTest : public WalkBoxesFixture {
protected:
    void TearDown() override {
        WalkBoxesFixture::TearDown();
        std::filesystem::remove_all(mDir);
    }
    std::string Write(const std::string& json) {
        const std::string bytes = IndependentFileBytes("wbox", json, mDir / "written.wbox");
        EXPECT_FALSE(bytes.empty()) << "the writer failed";
        return bytes;
    }
    std::filesystem::path mDir = QVTestTempDir("written-wbox");
};

std::string Num(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%#.9g", f);   // with its point: "-0" would read as the integer 0
    return b;
}

std::string Floats(const float* f, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + Num(f[i]);
    return s + "]";
}

// Every member of the walk boxes as the writer's description.
std::string Describe(const WalkBoxes& w) {
    std::string s = "{\"name\": \"" + std::string(w.mName.c_str()) + "\", \"verts\": [";
    for (int i = 0; i < w.mVerts.GetSize(); ++i)
        s += std::string(i ? ", " : "") + "{\"flags\": " + std::to_string(w.mVerts[i].mFlags.mFlags) +
             ", \"pos\": " + Floats(&w.mVerts[i].mPos.x, 3) + "}";
    s += "], \"normals\": [";
    for (int i = 0; i < w.mNormals.GetSize(); ++i) s += std::string(i ? ", " : "") + Floats(&w.mNormals[i].x, 3);
    s += "], \"tris\": [";
    for (int i = 0; i < w.mTris.GetSize(); ++i) {
        const WalkBoxes::Tri& t = w.mTris[i];
        auto ints = [](const int* v) {
            return "[" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + "]";
        };
        s += std::string(i ? ", " : "") + "{\"flags\": " + std::to_string(t.mFlags.mFlags) +
             ", \"normal\": " + std::to_string(t.mNormal) + ", \"quad_buddy\": " + std::to_string(t.mQuadBuddy) +
             ", \"max_radius\": " + Num(t.mMaxRadius) +
             ", \"verts\": " + ints(&t.mVerts[0]) + ", \"offsets\": " + ints(&t.mVertOffsets[0]) +
             ", \"scales\": " + Floats(&t.mVertScales[0], 3) + ", \"edges\": [";
        for (int k = 0; k < 3; ++k) {
            const WalkBoxes::Edge& e = t.mEdgeInfo[k];
            s += std::string(k ? ", " : "") + "{\"v1\": " + std::to_string(e.mV1) + ", \"v2\": " +
                 std::to_string(e.mV2) + ", \"dest\": " + std::to_string(e.mEdgeDest) + ", \"dest_edge\": " +
                 std::to_string(e.mEdgeDestEdge) + ", \"dir\": " + std::to_string(e.mEdgeDir) +
                 ", \"max_radius\": " + Num(e.mMaxRadius) + "}";
        }
        s += "]}";
    }
    return s + "], \"quads\": []}";
}

// Two cells of a strip: a triangle pair given as triangles (with stale
// derived data that the load rebuilds) and a quad.
const char* kStrip = R"({"name": "authored name",
    "verts": [{"pos": [0, 0, 0]}, {"pos": [1, 0, 0], "flags": 8}, {"pos": [0, 0, 1]}, {"pos": [1, 0, 1]},
              {"pos": [2, 0, 0]}, {"pos": [2, 0, 1]}],
    "normals": [[0, 5, 0]],
    "tris": [{"verts": [0, 1, 2], "flags": 32, "quad_buddy": 17, "normal": 0, "max_radius": 3.5,
              "edges": [{"v1": 9, "v2": 9, "dest": 4, "dest_edge": 2, "dir": 0, "max_radius": 1.25},
                        {"v1": 1, "v2": 2}, {"v1": 2, "v2": 0}]},
             {"verts": [3, 2, 1]}],
    "quads": [[1, 4, 3, 5]]})";

}  // namespace

TEST_F(IndependentWalkBoxesTest, TrianglesAndQuadsLoadAsWrittenAndAreRebuilt) {
    mFiles.mFiles["strip.wbox"] = Write(kStrip);
    Handle<WalkBoxes> h("strip.wbox");
    WalkBoxes* w = h.GetObject();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mName, "strip.wbox") << "the file's name replaces the stored one";
    ASSERT_EQ(w->mVerts.GetSize(), 6);
    EXPECT_EQ(w->mVerts[1].mFlags.mFlags, 8u);
    ExpectNear(w->mVerts[5].mPos, Vector3(2, 0, 1));
    EXPECT_EQ(w->mQuads.GetSize(), 0);
    ASSERT_EQ(w->mTris.GetSize(), 4);
    // The quad q0..q3 becomes (q0, q1, q2) and (q3, q2, q1).
    const int want[4][3] = {{0, 1, 2}, {3, 2, 1}, {1, 4, 3}, {5, 3, 4}};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(w->mTris[t].mVerts[k], want[t][k]) << t << " " << k;
    EXPECT_EQ(w->mTris[0].mQuadBuddy, 17);
    EXPECT_TRUE(w->mTris[0].mFlags.Test(WalkBoxes::eTriDisabled));
    // Rebuilt: edges follow the vertices, neighbours across shared indices, unit normals.
    EXPECT_EQ(w->mTris[0].mEdgeInfo[0].mV1, 0);
    EXPECT_EQ(w->mTris[0].mEdgeInfo[0].mV2, 1);
    EXPECT_EQ(w->mTris[0].mEdgeInfo[1].mEdgeDest, 1);
    EXPECT_EQ(w->mTris[1].mEdgeInfo[2].mEdgeDest, 2) << "edge 1-3 borders the quad's first triangle";
    EXPECT_EQ(w->mTris[0].mMaxRadius, 100000.0f);
    EXPECT_NEAR(std::fabs(w->mNormals[w->mTris[0].mNormal].y), 1.0f, 1e-6f);
}

TEST_F(IndependentWalkBoxesTest, TheEngineWritesWhatTheWriterMakesOfTheSameValues) {
    mFiles.mFiles["strip.wbox"] = Write(kStrip);
    Handle<WalkBoxes> h("strip.wbox");
    ASSERT_TRUE(h.GetObject());
    WalkBoxes& w = *h.GetObject();
    w.mTris[2].mMaxRadius = 0.5f;
    w.mTris[3].mEdgeInfo[1].mMaxRadius = 0.25f;
    const std::string described = Describe(w);
    ASSERT_TRUE(Save(w, "again.wbox"));
    EXPECT_TRUE(SameFile(mFiles.mFiles["again.wbox"], Write(described)));
}
