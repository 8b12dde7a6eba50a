// The render utilities: one unit quad in two GL buffers, drawn as a triangle
// fan through the text effect with a projection that places it in pixel or
// screen space; and the splash screens, each held for 2.5 s of its clock.
#include "Render/RenderUtility.h"

#include <algorithm>
#include <chrono>

#include "Foundation/Matrix.h"
#include "Platforms/GL/GLApi.h"
#include "ObjectModel/Handle.h"
#include "Render/Q5Texture.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"

// What this file needs of the layers above it.
static RenderUtility::Services& Above() { return GetRenderServices().mUtility; }

RenderUtility::Data RenderUtility::mData;

namespace {

constexpr unsigned int kTriangleFan = 6;

Q5VertexBuffer* MakeStream(int floats, int type, int stream, const float* data) {
    auto* vb = new Q5VertexBuffer();
    vb->AddVertexComponent(stream, 0, unsigned(floats), eVCT_Float);
    if (vb->CreateStream(4, floats * 4, type, eVBUsage_Static) && vb->Lock()) {
        std::copy(data, data + 4 * floats, static_cast<float*>(vb->GetData()));
        vb->Unlock();
    }
    // Draws that read client memory must not find the buffer bound.
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    return vb;
}

}  // namespace

void RenderUtility::Initialize() {
    static const float kPositions[12] = {0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1};
    static const float kUVs[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    if (!mData.mpPositions) mData.mpPositions = MakeStream(3, 1, eVertexStream_Position, kPositions);
    if (!mData.mpUVs) mData.mpUVs = MakeStream(2, 3, eVertexStream_UV0, kUVs);
}

void RenderUtility::Shutdown() {
    delete mData.mpPositions;
    delete mData.mpUVs;
    mData = Data();
}

double RenderUtility::Now() {
    if (Above().mSeconds) return Above().mSeconds();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Q5OverlayDraw RenderUtility::Quad(Q5Texture* texture, const Color& color, int blendMode) {
    Q5OverlayDraw d;
    d.mpTexture = texture;
    d.mColor = color;
    d.mBlendMode = blendMode;
    d.mbDepthTest = false;
    d.mpPositions = mData.mpPositions;
    d.mpUVs = mData.mpUVs;
    d.mPrimitive = kTriangleFan;
    d.mStart = 0;
    d.mNumPrimitives = 2;
    return d;
}

void RenderUtility::RenderBillboard(Q5Texture* texture, const Vector2& size, const Vector3& position,
                                    const Vector3& scale, const Color& color, int blendMode) {
    Q5OverlayDraw d = Quad(texture, color, blendMode);
    MatrixOrthographicOffCenterLH(&d.mProjection, 0.0f, size.x, 0.0f, size.y, 0.0f, 1.0f);
    d.mPosition = position;
    d.mScale = scale;
    Above().mDraw(d);
}

void RenderUtility::DrawAlphaCircle(int x, int y, int width, int height) {
    CRect area;
    if (RenderDevice::sbForceAspectRatio) {
        area = RenderDevice::GetCurrentLogicalViewport();
    } else {
        if (!GetRenderServices().mDevice.mGetGameWindowRect(area)) return;
        x = std::clamp(x, 0, area.Width());
        y = std::clamp(y, 0, area.Height());
    }
    Handle<Q5Texture> dim("DimSelection.d3dtx");
    Q5Texture* texture = dim.GetObject();
    if (!texture) return;
    const float h = float(area.Height());
    RenderBillboard(texture, Vector2(float(area.Width()), h), Vector3(float(x), h - float(y) - float(height), 0.0f),
                    Vector3(float(width), float(height), 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f),
                    RenderDevice::kBlendAlpha);
}

void RenderUtility::DrawRectFullScreen(Q5Texture* texture, const Color& color, bool keepAspect) {
    float r = 1.0f;
    if (keepAspect) {
        const CRect vp = RenderDevice::GetCurrentLogicalViewport();
        if (vp.Height() > 0) r = (float(vp.Width()) / float(vp.Height())) / RenderDevice::GetWidescreenAspectRatio();
    }
    Q5OverlayDraw d = Quad(texture, color, RenderDevice::kBlendNormal);
    const float left = (1.0f - r) * 0.5f;
    MatrixOrthographicOffCenterLH(&d.mProjection, left, left + r, 0.0f, 1.0f, 0.0f, 1.0f);
    Above().mDraw(d);
}

void RenderUtility::DrawFullScreenEffect(const HandleBase& effect, int pass) {
    Q5OverlayDraw d = Quad(nullptr, Color(1.0f, 1.0f, 1.0f, 1.0f), RenderDevice::kBlendNormal);
    MatrixOrthographicOffCenterLH(&d.mProjection, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    d.mpEffectBinary = &effect;
    d.mEffectPass = pass;
    Above().mDraw(d);
}

void RenderUtility::DisplaySlashScreens() {
    std::set<String> names;
    Above().mGetResourceNames(names, StringMask("qvn_splash*.*"));
    for (const String& name : names) {
        Handle<Q5Texture> splash(name);
        Q5Texture* texture = splash.GetObject();
        if (!texture) continue;
        const double start = Now();
        do {
            if (Above().mBeginScene()) {
                DrawRectFullScreen(texture, Color(1.0f, 1.0f, 1.0f, 1.0f), true);
                Above().mEndScene();
            }
            Above().mPresent();
            Above().mProcessExitRequests(false);
        } while (Now() - start < kSplashSeconds);
    }
}
