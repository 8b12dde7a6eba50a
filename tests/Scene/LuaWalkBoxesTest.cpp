// The walk-box functions of the script API on a floor of 4x2 unit cells at
// y = -1 (z from 2 to 4): indices from scripts checked at the boundary, the
// snap and the touch ray, and areas switched off and on around an agent.
#include "ModuleFixture.h"

#include "../../tools/WalkBoxText.h"
#include "Game/GameWindow.h"

namespace {

class LuaWalkBoxes : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        WalkBoxes floor;
        std::string text;
        for (int z = 0; z <= 2; ++z)
            for (int x = 0; x <= 4; ++x)
                text += "v " + std::to_string(x) + " -1 " + std::to_string(z + 2) + "\n";
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 4; ++x) {
                const int a = z * 5 + x;
                text += "q " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 5) + " " +
                        std::to_string(a + 6) + "\n";
            }
        std::string error;
        ASSERT_TRUE(WalkBoxesFromText(text, floor, &error)) << error;
        ASSERT_TRUE(SaveWalkBoxes(floor, "floor.wbox"));
        mScene = SceneNamed("room");
        mScene->SetWalkBoxes(Handle<WalkBoxes>("floor.wbox"));
        mBoxes = Handle<WalkBoxes>("floor.wbox");
        ASSERT_TRUE(mBoxes.GetObject());
        ASSERT_EQ(mBoxes->mTris.GetSize(), 16);
    }
    std::string Vec(const std::string& call) {
        return Run("local v = " + call + " return v and string.format('%.3f %.3f %.3f', v.x, v.y, v.z)");
    }
    std::vector<int> Disabled() const {
        std::vector<int> off;
        for (int t = 0; t < mBoxes->mTris.GetSize(); ++t)
            if (mBoxes->mTris[t].mFlags.Test(WalkBoxes::eTriDisabled)) off.push_back(t);
        return off;
    }
    Scene* mScene = nullptr;
    Handle<WalkBoxes> mBoxes;
};

TEST_F(LuaWalkBoxes, IndicesOutsideTheirRangeAreIgnored) {
    const struct {
        const char* call;
        std::vector<int> disabled;
    } cases[] = {
        {"WalkBoxesDisableTri('floor', 16)", {}},
        {"WalkBoxesDisableTri('floor', -1)", {}},
        {"WalkBoxesDisableTri('floor', 1e300)", {}},
        {"WalkBoxesDisableTri('floor', 0/0)", {}},
        {"WalkBoxesDisableTri('floor', 'x')", {}},
        {"WalkBoxesDisableTri('nowhere', 3)", {}},
        {"WalkBoxesDisableTri('floor', 15.9)", {15}},
        {"WalkBoxesDisableTri('floor', 3) WalkBoxesDisableTri('floor', 4, true)", {3, 4}},
        {"WalkBoxesDisableTri('floor', 3) WalkBoxesDisableTri('floor', 3, false)", {}},
        {"WalkBoxesDisableTri('floor', 3) WalkBoxesDisableTri('floor', 9) WalkBoxesEnableAll('floor')", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.call), "nil") << c.call;
        EXPECT_EQ(Disabled(), c.disabled) << c.call;
        mBoxes->EnableAllTris();
    }
    const Vector3 last = mBoxes->mVerts[14].mPos;
    Run("WalkBoxesSetVertexPos('floor', 15, {x=9, y=9, z=9}) WalkBoxesSetVertexPos('floor', -1, {x=9, y=9, z=9})");
    EXPECT_EQ(mBoxes->mVerts[14].mPos, last);
    const int normals = mBoxes->mNormals.GetSize();
    Run("WalkBoxesSetVertexPos('floor', 14, {x=4, y=0, z=4})");
    EXPECT_EQ(mBoxes->mVerts[14].mPos, Vector3(4, 0, 4));
    EXPECT_EQ(mBoxes->mNormals.GetSize(), normals);   // nothing rebuilt
}

TEST_F(LuaWalkBoxes, ValidateAndSnapPositions) {
    EXPECT_EQ(Run("return tostring(WalkBoxesValidatePosition('floor', {x=0.5, y=-1, z=2.5}))"), "true");
    EXPECT_EQ(Run("return tostring(WalkBoxesValidatePosition('floor', {x=5, y=-1, z=2.5}))"), "false");
    const int tri = mBoxes->GetTriangleContainingPoint(Vector3(0.5f, -1, 2.2f));
    mBoxes->DisableTri(tri, true);
    EXPECT_EQ(Run("return tostring(WalkBoxesValidatePosition('floor', {x=0.5, y=-1, z=2.2}))"), "false");
    EXPECT_EQ(Run("return tostring(WalkBoxesValidatePosition('nowhere', {x=0.5, y=-1, z=2.5}))"), "false");

    const struct {
        const char* call;
        const char* want;
    } cases[] = {
        {"WalkBoxesPosOnWalkBoxes({x=1.5, y=3, z=3.5})", "0.000 0.000 0.000"},
        {"WalkBoxesPosOnWalkBoxes({x=1.5, y=3, z=3.5}, 0)", "1.500 -1.000 3.500"},   // the bottom scene's
        {"WalkBoxesPosOnWalkBoxes({x=1.5, y=3, z=3.5}, 0, 'floor')", "1.500 -1.000 3.500"},
        {"WalkBoxesPosOnWalkBoxes({x=6, y=0, z=3}, 0, 'floor')", "4.000 -1.000 3.000"},
        {"WalkBoxesPosOnWalkBoxes({x=1.5, y=-0.5, z=3.5}, 0, 'floor', 1)", "1.500 -1.000 3.500"},
        {"WalkBoxesPosOnWalkBoxes({x=1.5, y=-0.5, z=3.5}, 0, 'nowhere', 1)", "0.000 0.000 0.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Vec(c.call), c.want) << c.call;
}

TEST_F(LuaWalkBoxes, ClickPositionFollowsTheCursorRay) {
    GameWindow::SetCursorPos(CPoint(kCx, 420));   // below the centre: the ray goes down onto the floor
    const std::string hit = Vec("WalkBoxesGetClickPos()");
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(hit.c_str(), "%f %f %f", &x, &y, &z), 3) << hit;
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_NEAR(y, -1.0f, 1e-3f);
    EXPECT_GT(z, 2.0f);
    // The ray from the eye at the origin reaches the hit.
    const Ptr<Camera> cam = mScene->GetViewCamera();
    const Vector3 dir = cam->DevicePosToDirVector(kCx, 420);
    EXPECT_NEAR((Vector3(x, y, z) ^ dir).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(Vec("WalkBoxesGetClickPos('floor')"), hit);
    EXPECT_EQ(Vec("WalkBoxesGetClickPos(nil, AgentFind('room_eye'))"), hit);   // that agent's scene

    mConsole.lines.clear();
    EXPECT_EQ(Run("return WalkBoxesGetClickPos('nowhere')"), "nil");
    EXPECT_TRUE(mConsole.Contains(" failed execution."));
}

TEST_F(LuaWalkBoxes, AreasAroundAnAgentGoOffAndOn) {
    // A 0.4-wide box standing in the cell x 1..2, z 2..3.
    Boxed(mScene, "crate", Vector3(1.5f, -1, 2.5f), Vector3(-0.2f, -0.5f, -0.2f), Vector3(0.2f, 0.5f, 0.2f));
    Run("WalkBoxesDisableAreaAroundAgent('floor', 'crate')");
    const std::vector<int> inner = Disabled();
    EXPECT_EQ(inner.size(), 2u);   // the cell's two triangles
    Run("WalkBoxesEnableAreaAroundAgent('floor', 'crate')");
    EXPECT_TRUE(Disabled().empty());

    Run("WalkBoxesDisableAreaAroundAgent('floor', 'crate', 0.5)");
    const std::vector<int> wide = Disabled();
    EXPECT_GT(wide.size(), inner.size());
    Run("WalkBoxesEnableAreaAroundAgent('floor', 'crate')");
    EXPECT_EQ(Disabled().size(), wide.size() - inner.size());   // the outer ring stays off
    mBoxes->EnableAllTris();

    Run("WalkBoxesDisableAreaAroundAgent('floor', 'crate', {x=0, y=0, z=1})");   // a margin along z only
    for (int t : Disabled()) {
        const Vector3 c = (mBoxes->mVerts[mBoxes->mTris[t].mVerts[0]].mPos + mBoxes->mVerts[mBoxes->mTris[t].mVerts[1]].mPos +
                           mBoxes->mVerts[mBoxes->mTris[t].mVerts[2]].mPos) / 3.0f;
        EXPECT_GT(c.x, 1.0f);
        EXPECT_LT(c.x, 2.0f);
    }
    EXPECT_EQ(Disabled().size(), 4u);
    Run("WalkBoxesDisableAreaAroundAgent('floor', 'nobody', 3)");
    EXPECT_EQ(Disabled().size(), 4u);
}

}  // namespace
