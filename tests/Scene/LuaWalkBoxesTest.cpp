// The walk-box functions of the script API on a floor of 4x2 unit cells at
// y = -1 (z from 2 to 4): indices from scripts checked at the boundary, the
// snap and the touch ray, a floor point's round trip through the screen at
// window shapes that letter-box the picture, and areas switched off and on
// around an agent.
#include "ModuleFixture.h"

#include <cmath>

#include "../../tools/WalkBoxText.h"
#include "Foundation/Metrics.h"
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

// A floor point drawn at a pixel and picked back from that pixel: the point the
// scripts' projection names, the pixel the drawing's own matrices put it at,
// and the points the walk boxes' pick and the cursor's ray find there all
// agree, whether the window is the picture's shape or wider or narrower (bars
// at the sides or above and below).
TEST_F(LuaWalkBoxes, FloorPointsRoundTripThroughTheScreenAtEveryWindowShape) {
    const int orientation = RenderDevice::mCurrentDeviceOrientation;
    const Q5RenderViewport viewport = RenderDevice::mViewport;
    const int backW = RenderDevice::sBackbufferWidth, backH = RenderDevice::sBackbufferHeight;
    const float content = RenderDevice::sfGameContentAspectRatio;
    const struct { int w, h; float aspect; } shapes[] = {
        {640, 480, 4.0f / 3.0f}, {480, 320, 4.0f / 3.0f}, {320, 480, 4.0f / 3.0f}, {1280, 540, 4.0f / 3.0f},
        {480, 320, 16.0f / 9.0f}, {1024, 768, 16.0f / 9.0f}, {700, 300, 16.0f / 9.0f},
    };
    const Vector3 points[] = {Vector3(0.3f, -1, 2.6f), Vector3(1.2f, -1, 3.5f), Vector3(0.05f, -1, 3.9f),
                              Vector3(0.9f, -1, 3.0f)};   // all in view: the floor leaves the view below z = 2.41
    const Ptr<Camera> cam = mScene->GetViewCamera();
    RenderDevice::sbForceAspectRatio = true;
    RenderDevice::mCurrentDeviceOrientation = 0;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + " aspect " + std::to_string(shape.aspect));
        SetDeviceRect(CRect{0, 0, shape.w, shape.h});
        RenderDevice::sBackbufferWidth = shape.w;
        RenderDevice::sBackbufferHeight = shape.h;
        RenderDevice::sfGameContentAspectRatio = shape.aspect;
        int x = 0, y = 0, w = 0, h = 0;
        RenderDevice::Compute_ForcedAspectRatio_Viewport(shape.w, shape.h, x, y, w, h);
        RenderDevice::mViewport = Q5RenderViewport(w, h, x, y, 0.0f, 1.0f);
        ++Metrics::mFrameNum;   // the projection follows the new shape
        cam->ResetAllCamerasFOV();
        const CRect vp = RenderDevice::GetCurrentLogicalViewport();
        for (const Vector3& p : points) {
            SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.z));
            float sx = 0, sy = 0, sz = 0;
            const std::string screen =
                Vec("CameraGetScreenPosFromWorldPos('room_eye', {x=" + std::to_string(p.x) + ", y=-1, z=" + std::to_string(p.z) + "})");
            ASSERT_EQ(std::sscanf(screen.c_str(), "%f %f %f", &sx, &sy, &sz), 3) << screen;
            // Where the drawing puts it: view and projection, then the GL viewport (rows counted from the bottom).
            const Vector4 clip = Vector4(p, 1.0f) * cam->GetViewMatrix() * cam->GetProjectionMatrix();
            const float drawnX = float(x) + (clip.x / clip.w + 1.0f) * 0.5f * float(w);
            const float drawnY = float(shape.h) - (float(y) + (clip.y / clip.w + 1.0f) * 0.5f * float(h));
            const float px = float(vp.left) + sx * float(vp.Width()), py = float(vp.top) + sy * float(vp.Height());
            EXPECT_NEAR(px, drawnX, 1.0f);
            EXPECT_NEAR(py, drawnY, 1.0f);

            GameWindow::SetCursorPos(CPoint(int(std::lround(drawnX)), int(std::lround(drawnY))));
            float hx = 0, hy = 0, hz = 0;
            const std::string hit = Vec("WalkBoxesGetClickPos()");
            ASSERT_EQ(std::sscanf(hit.c_str(), "%f %f %f", &hx, &hy, &hz), 3) << hit;
            EXPECT_NEAR(hx, p.x, 0.05f);
            EXPECT_NEAR(hz, p.z, 0.05f);
            const std::string ray = Run(
                "local o, d = CursorGet3DOrigin(), CursorGet3DDirection() local t = (-1 - o.y) / d.y "
                "return string.format('%.3f %.3f', o.x + t * d.x, o.z + t * d.z)");
            float rx = 0, rz = 0;
            ASSERT_EQ(std::sscanf(ray.c_str(), "%f %f", &rx, &rz), 2) << ray;
            EXPECT_NEAR(rx, p.x, 0.05f);
            EXPECT_NEAR(rz, p.z, 0.05f);
        }
    }
    RenderDevice::mCurrentDeviceOrientation = orientation;
    RenderDevice::mViewport = viewport;
    RenderDevice::sBackbufferWidth = backW;
    RenderDevice::sBackbufferHeight = backH;
    RenderDevice::sfGameContentAspectRatio = content;
    ++Metrics::mFrameNum;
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
