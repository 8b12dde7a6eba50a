// The content tool: a text description written as a walk-box file that the
// engine loads as described (quads after the triangles, switches kept), and
// descriptions it refuses with its exit code.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include "WalkBoxesFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class QvwboxTool : public WalkBoxesFixture {
protected:
    int Make(const std::string& text, const fs::path& out) {
        const fs::path dir = QVTestTempDir("qvwbox");
        fs::create_directories(dir);
        std::ofstream(dir / "in.txt") << text;
        return RunProgram("qvwbox", {(dir / "in.txt").string(), out.string()}, dir / "log.txt");
    }
};

TEST_F(QvwboxTool, WritesWhatTheEngineLoads) {
    const fs::path out = QVTestTempDir("qvwbox") / "floor.wbox";
    ASSERT_EQ(Make("# a cell and a quad beside it\n"
                   "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 2 0 0\nv 2 0 1\n"
                   "t 0 1 2\nt 0 2 3\nq 1 4 2 5\noff 1\n",
                   out),
              0);
    mFiles.mFiles["floor.wbox"] = ReadTestFile(out);
    Handle<WalkBoxes> h("floor.wbox");
    WalkBoxes* w = h.GetObject();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->mTris.GetSize(), 4);
    EXPECT_EQ(w->mQuads.GetSize(), 0);
    EXPECT_EQ(w->mVerts.GetSize(), 6);
    EXPECT_TRUE(w->mTris[1].mFlags.Test(WalkBoxes::eTriDisabled));
    EXPECT_FALSE(w->mTris[2].mFlags.Test(WalkBoxes::eTriDisabled));
    EXPECT_EQ(w->GetTriangleContainingPoint(Vector3(1.7f, 0, 0.2f)), 2);   // the quad's first half
    WalkPath path;
    EXPECT_TRUE(w->FindPath(Vector3(0.8f, 0, 0.2f), Vector3(1.8f, 0, 0.8f), 0, path, false));
}

TEST_F(QvwboxTool, RefusesBadDescriptions) {
    const fs::path out = QVTestTempDir("qvwbox") / "bad.wbox";
    for (const char* text : {"v 0 0\n", "v 0 0 0\nt 0 1 2\n", "v 0 0 0\nq 0 0 0\n", "t 0 0 0\noff 3\n", "w 1\n"})
        EXPECT_EQ(Make(text, out), 1) << text;
    EXPECT_EQ(RunProgram("qvwbox", {}, QVTestTempDir("qvwbox") / "usage.txt"), 2);
}

}  // namespace
