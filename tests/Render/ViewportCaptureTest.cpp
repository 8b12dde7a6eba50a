// A two-camera scene drawn headless: the scene through its view camera fills
// the frame, and a viewport agent draws the scene again through a second
// camera into its rectangle only. Pixel probes inside and outside it.
#include "Scene/ModuleFixture.h"

#include "Render/GameRender.h"
#include "Render/Q5RenderPasses.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObjectInterface.h"
#include "RenderFixture.h"
#include "Scene/RenderObject_Viewport.h"

namespace {

// Draws a full-viewport quad of its colour, only for the one camera it is seen by.
class Painter : public RenderObjectInterface {
public:
    Painter(Scene* scene, RenderContext& ctx, const Color& color) : RenderObjectInterface(scene), mCtx(ctx), mColor(color) {}
    void Render(const RenderParameters& p) override {
        if (p.mpCamera == mpSeenBy) RenderObjectInterface::Render(p);
    }
    void DoRender(RenderPass pass) override {
        if (int(pass) == 1) mCtx.DrawQuad(-1.0f, 1.0f, 0.0f, mColor);
    }
    Camera* mpSeenBy = nullptr;

private:
    RenderContext& mCtx;
    Color mColor;
};

class ViewportCaptureTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        PropertySet set;
        ASSERT_TRUE(Save(set, "module_viewport.prop"));
        mpCtx = std::make_unique<RenderContext>(kW, kH, true);
        ASSERT_TRUE(mpCtx->Ok());
        Q5RenderPasses::Initialize();
        RenderDevice::sbForceAspectRatio = false;
    }
    void TearDown() override {
        ModuleFixture::TearDown();
        Q5RenderInstManager::FreeRenderHeap();
        mpCtx.reset();
    }
    static constexpr int kW = 320, kH = 240;
    std::unique_ptr<RenderContext> mpCtx;
};

TEST_F(ViewportCaptureTest, TheSecondCamerasPictureLiesInsideTheViewportRectangle) {
    Scene* scene = SceneNamed("yard");
    Handle<PropertySet> cam = ClassSet("side_cam.prop", {"module_camera.prop"});
    Ptr<Agent> side = scene->CreateAgent("side", cam, Vector3(5, 0, 0), Quaternion::kIdentity, false);
    Camera* sideCamera = side->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    ASSERT_NE(sideCamera, nullptr);
    Agent* wall = Cube(scene, "wall", Vector3(0, 0, 5));
    Painter red(scene, *mpCtx, Color(1, 0, 0, 1)), green(scene, *mpCtx, Color(0, 1, 0, 1));
    red.SetAgent(wall);
    green.SetAgent(wall);
    red.mpSeenBy = scene->GetViewCamera();
    green.mpSeenBy = sideCamera;

    // The right half of the frame's width, the middle half of its height.
    Handle<PropertySet> inset = ClassSet("inset.prop", {"module_viewport.prop"});
    inset->SetKeyValue(Viewport::kPropKeyViewportOrigin, Vector2(0.5f, 0.25f));
    inset->SetKeyValue(Viewport::kPropKeyViewportSize, Vector2(0.5f, 0.5f));
    inset->SetKeyValue(Viewport::kPropKeyViewportCamera, String("side"));
    Ptr<Agent> pip = scene->CreateAgent("pip", inset, Vector3(), Quaternion::kIdentity, false);
    ASSERT_NE(pip->GetNode()->GetObjData<RenderObject_Viewport>(Symbol::EmptySymbol, false), nullptr);

    RenderDevice::ClearAll();
    GameRender::RenderFX_NoAfterEffects(false);
    const auto pixels = RenderContext::ReadPixels(0, 0, kW, kH);
    RenderContext::SavePNG("viewport_two_cameras", kW, kH, pixels);
    const std::array<int, 4> kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};
    struct Probe {
        int x, y;
        std::array<int, 4> expected;
    };
    const Probe probes[] = {
        {240, 120, kGreen}, {165, 65, kGreen}, {315, 175, kGreen},   // inside: centre and near two corners
        {80, 120, kRed},    {155, 120, kRed},  {240, 50, kRed},  {240, 190, kRed},   // outside on four sides
    };
    for (const Probe& p : probes)
        EXPECT_EQ(RenderContext::PixelAt(pixels, kW, p.x, p.y), p.expected) << "at " << p.x << "," << p.y;

    // Hidden, the viewport draws nothing of its own.
    pip->SetHidden(true);
    RenderDevice::ClearAll();
    Q5RenderInstManager::FreeRenderHeap();
    scene->RenderEnd();
    GameRender::RenderFX_NoAfterEffects(false);
    const auto hidden = RenderContext::ReadPixels(0, 0, kW, kH);
    EXPECT_EQ(RenderContext::PixelAt(hidden, kW, 240, 120), kRed);
    scene->RenderEnd();
    EXPECT_NO_GL_ERRORS(*mpCtx);
}

}  // namespace
