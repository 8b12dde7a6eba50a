// Shared fixture of the walk-box tests: in-memory files for meta streams, an
// object cache, a quiet console that keeps its lines, and builders of meshes
// laid out on a grid of unit cells in the x-z plane.
#pragma once

#include "ConsoleCapture.h"
#include "ObjectModel/PropertySetFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Containers/StdGlobals.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"

class WalkBoxesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        StdGlobals::Initialize();
        MetaStream::Initialize();
        WalkBoxes::RegisterTypes();
        mFiles.Install();
        mpCache = new ObjCacheMgr();
    }
    void TearDown() override {
        delete mpCache;
        MemoryFiles::Uninstall();
    }

    bool Save(WalkBoxes& boxes, const String& name) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
        const bool ok = PerformMetaSerialize(&stream, &boxes);
        return stream.Close() && ok;
    }

    MemoryFiles    mFiles;
    ObjCacheMgr*   mpCache = nullptr;
    ConsoleCapture mConsole;
};

inline void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Cells (column x, row z) of a grid; each open cell becomes two triangles
// over shared corner vertices, so neighbouring cells are adjacent. Jitter
// moves the inner vertices so that gates are not axis-aligned.
struct GridMesh {
    std::set<std::pair<int, int>> mCells;

    static GridMesh Rect(int w, int h) {
        GridMesh g;
        for (int x = 0; x < w; ++x)
            for (int z = 0; z < h; ++z) g.mCells.insert({x, z});
        return g;
    }
    GridMesh& Add(int x, int z) {
        mCells.insert({x, z});
        return *this;
    }

    void Build(WalkBoxes& out, float jitter = 0.0f, uint32_t seed = 1) const {
        std::map<std::pair<int, int>, int> verts;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-jitter, jitter);
        auto corner = [&](int x, int z) {
            auto it = verts.find({x, z});
            if (it != verts.end()) return it->second;
            WalkBoxes::Vert v;
            v.mPos = Vector3(float(x), 0.0f, float(z));
            // Vertices surrounded by four cells can move without folding a triangle.
            if (jitter > 0.0f && mCells.count({x, z}) && mCells.count({x - 1, z}) && mCells.count({x, z - 1}) &&
                mCells.count({x - 1, z - 1})) {
                v.mPos.x += d(rng);
                v.mPos.z += d(rng);
            }
            out.mVerts.Push_Back(v);
            return verts[{x, z}] = out.mVerts.GetSize() - 1;
        };
        for (const auto& [x, z] : mCells) {
            const int a = corner(x, z), b = corner(x + 1, z), c = corner(x + 1, z + 1), e = corner(x, z + 1);
            WalkBoxes::Tri t1, t2;
            t1.mVerts[0] = a, t1.mVerts[1] = b, t1.mVerts[2] = c;
            t2.mVerts[0] = a, t2.mVerts[1] = c, t2.mVerts[2] = e;
            out.mTris.Push_Back(t1);
            out.mTris.Push_Back(t2);
        }
        out.UpdateAll();
    }
};
