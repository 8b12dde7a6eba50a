// The device's platform-neutral half: orientation, letter-boxing, logical
// rectangles, the static textures and the toon ramps.
#include "Render/RenderDevice.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <utility>
#include <vector>

#include "Containers/DCArray.h"
#include "Platforms/GL/GLApi.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"

namespace {

Matrix4 IdentityMatrix() {
    Matrix4 m;
    m.Identity();
    return m;
}

bool IsLandscape(int orientation) { return orientation == 2 || orientation == 3; }

}  // namespace

Matrix4 RenderDevice::mWorldTransform = IdentityMatrix();
Matrix4 RenderDevice::mViewTransform = IdentityMatrix();
Matrix4 RenderDevice::mProjTransform = IdentityMatrix();
Matrix4 RenderDevice::mCurrenTextureMatrix = IdentityMatrix();

Q5Texture*      RenderDevice::mpWhiteTx = nullptr;
Q5Texture*      RenderDevice::mpBlackTx = nullptr;
Q5Texture*      RenderDevice::mpDiffuseEnvMap = nullptr;
Q5Texture*      RenderDevice::mpDiffuseBumpLightmapEnvMap = nullptr;
Q5Texture*      RenderDevice::mpSmoothLightTexture = nullptr;
Q5Texture*      RenderDevice::mpBumpLightMapTexture = nullptr;
Q5VertexBuffer* RenderDevice::mpDefaultAlphaValueStream = nullptr;
Q5Texture*      RenderDevice::mpToonTexture[6] = {};
std::map<int, Q5Texture> RenderDevice::mLightEnvMap;

// ---- orientation and aspect

void RenderDevice::UpdateDeviceOrientation() {
    const int platform = GetRenderServices().mView.mGetDeviceOrientation();
    if (platform >= 1 && platform <= 4) mCurrentDeviceOrientation = platform - 1;
}

void RenderDevice::ForceUpdateDeviceOrientation() {
    GetRenderServices().mView.mRecordDeviceOrientation();
    UpdateDeviceOrientation();
}

void RenderDevice::GetBackBufferResolution(unsigned long& width, unsigned long& height) {
    width = (unsigned long)std::max(sBackbufferWidth, 0);
    height = (unsigned long)std::max(sBackbufferHeight, 0);
}

float RenderDevice::GetCurrentAspectRatio() {
    return sBackbufferHeight ? float(sBackbufferWidth) / float(sBackbufferHeight) : 1.0f;
}

float RenderDevice::GetGameContentAspectRatio() {
    return sbForceAspectRatio ? sfGameContentAspectRatio : GetCurrentAspectRatio();
}

void RenderDevice::Compute_ForcedAspectRatio_Viewport(int width, int height, int& x, int& y, int& outWidth,
                                                      int& outHeight) {
    const float r = GetGameContentAspectRatio();
    const bool landscape = IsLandscape(mCurrentDeviceOrientation);
    const int a = landscape ? height : width, b = landscape ? width : height;
    if (!(r >= 0.0f && r <= FLT_MAX)) {
        // A negative, infinite or NaN ratio (a script's) shapes no viewport: the whole target.
        x = y = 0;
        outWidth = width;
        outHeight = height;
        return;
    }
    if (b != 0 && r < float(a) / float(b)) {
        outHeight = b;
        outWidth = int(r * float(b));
        y = 0;
        x = (a - outWidth) / 2;
    } else {
        outWidth = a;
        // Held to the int range: a ratio near 0 with no height to fit.
        const float h = r != 0.0f ? float(a) * (1.0f / r) : float(b);
        outHeight = h < 2147483647.0f ? int(h) : INT_MAX;
        x = 0;
        y = (b - outHeight) / 2;
    }
    if (landscape) {
        std::swap(x, y);
        std::swap(outWidth, outHeight);
    }
}

void RenderDevice::ComputeAdjustedViewport(unsigned int width, unsigned int height, Q5RenderViewport& out) {
    out.mMinZ = 0.0f;
    out.mMaxZ = 1.0f;
    if (sbForceAspectRatio && m16By9RenderingEnabled) {
        Compute_ForcedAspectRatio_Viewport(int(width), int(height), out.mX, out.mY, out.mWidth, out.mHeight);
    } else {
        out.mX = out.mY = 0;
        out.mWidth = int(width);
        out.mHeight = int(height);
    }
}

CRect RenderDevice::GetCurrentViewport() {
    return CRect{mViewport.mX, mViewport.mY, mViewport.mX + mViewport.mWidth, mViewport.mY + mViewport.mHeight};
}

CRect RenderDevice::GetCurrentLogicalViewport() {
    const CRect r = GetCurrentViewport();
    if (!IsLandscape(mCurrentDeviceOrientation)) return r;
    const int w = sBackbufferWidth;
    return CRect{r.top, w - r.right, r.bottom, w - r.left};
}

CRect RenderDevice::GetCurrentLogicalScreen() {
    int w = sBackbufferWidth, h = sBackbufferHeight;
    if (IsLandscape(mCurrentDeviceOrientation)) std::swap(w, h);
    return CRect{0, 0, w, h};
}

void RenderDevice::GetDisplayResolutions(DCArray<Vector2>& out) {
    out.Push_Back(Vector2(float(sBackbufferWidth), float(sBackbufferHeight)));
}

// ---- static resources

namespace {

Q5Texture* Remake(Q5Texture*& slot) {
    delete slot;
    slot = new Q5Texture();
    return slot;
}

void Delete(Q5Texture*& slot) {
    delete slot;
    slot = nullptr;
}

}  // namespace

void RenderDevice::CreateDiffuseEnvMap(Q5Texture* texture, int n, int c) {
    if (n < 2) return;
    std::vector<unsigned char> texels(size_t(n) * size_t(n) * 4);
    const float low = float(127 - c), high = float(127 + c);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float u = float(i) / float(n - 1), v = float(j) / float(n - 1);
            const float d = (2.0f * u - 1.0f) * (2.0f * u - 1.0f) + (2.0f * v - 1.0f) * (2.0f * v - 1.0f);
            float value = low;
            if (d < 1.0f) {
                const float e = std::clamp((1.0f - d) * 255.0f, 0.0f, 255.0f);
                value = low + (high - low) * e / 255.0f;
            }
            unsigned char* t = &texels[(size_t(j) * size_t(n) + size_t(i)) * 4];
            t[0] = t[1] = t[2] = (unsigned char)unsigned(value);
            t[3] = 0;
        }
    }
    // RGBA storage: GL refuses an RGBA sub-image into RGB storage.
    texture->CreateTexture(n, n, true, false);
    texture->UpdateTexture(0, 0, n, n, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    Q5Texture::UnbindTexture();
}

void RenderDevice::CreateCartoonShadesTextures() {
    for (int n = 2; n <= 7; ++n) {
        Q5Texture* t = Remake(mpToonTexture[n - 2]);
        t->CreateHorizontalGradientTexture(64, 64, Color{0.7f, 0.7f, 0.7f, 1.0f}, Color::White, unsigned(n));
        t->SetWrapU(eTxWrap_Clamp);
        t->SetWrapV(eTxWrap_Clamp);
        t->mName = String::Format("ToonTexture_%d", n);
    }
}

void RenderDevice::InitStaticResources() {
    Remake(mpWhiteTx)->CreateSolidTexture(Color{1.0f, 1.0f, 1.0f, 1.0f});
    mpWhiteTx->mName = "Static White Texture";
    Remake(mpBlackTx)->CreateSolidTexture(Color{0.5f, 0.5f, 0.5f, 1.0f});
    mpBlackTx->mName = "Static Black Texture";
    Remake(mpBumpLightMapTexture)->SetupBumpLookup(256, 256);
    CreateDiffuseEnvMap(Remake(mpDiffuseEnvMap), 128, 127);
    mpDiffuseEnvMap->mName = "Static Diffuse Env Map";
    CreateDiffuseEnvMap(Remake(mpDiffuseBumpLightmapEnvMap), 128, 40);
    mpDiffuseBumpLightmapEnvMap->mName = "Static Diffuse Bump Lightmap Env Map";
    Remake(mpSmoothLightTexture)->CreateSmoothLightTexture();
    CreateCartoonShadesTextures();
    // Alpha 1 for every vertex of a mesh without its own: one constant, never uploaded.
    if (!mpDefaultAlphaValueStream) {
        mpDefaultAlphaValueStream = new Q5VertexBuffer();
        mpDefaultAlphaValueStream->CreateStream(0xFFFF, 4, 6, eVBUsage_Dynamic);
        const float one = 1.0f;
        mpDefaultAlphaValueStream->SetConstantValue(&one);
        mpDefaultAlphaValueStream->AddVertexComponent(eVertexStream_Color, 0, 1, eVCT_Float);
    }
    RenderUtility::Initialize();
}

void RenderDevice::ReleaseEngineObjects() {
    ReleaseCursorObjects();
    RenderUtility::Shutdown();
    Delete(mpWhiteTx);
    Delete(mpBlackTx);
    Delete(mpDiffuseEnvMap);
    Delete(mpDiffuseBumpLightmapEnvMap);
    Delete(mpSmoothLightTexture);
    Delete(mpBumpLightMapTexture);
    for (Q5Texture*& t : mpToonTexture) Delete(t);
    delete mpDefaultAlphaValueStream;
    mpDefaultAlphaValueStream = nullptr;
}

Q5Texture* RenderDevice::GetToonTexture(unsigned long shades) {
    switch (shades) {
    case 2: case 3: case 5: case 6: case 7: return mpToonTexture[shades - 2];
    default: return mpToonTexture[2];
    }
}
