// The render device over GL: start-up and re-initialisation, the frame, clears,
// viewports, deferred render-target binding, draws, state sends, GL buffer
// storage and presenting.
#include "Render/RenderDevice.h"
#include "Render/RenderUtility.h"

#include <algorithm>

#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"
#include "Platforms/GL/GLApi.h"
#include "Render/D3DFont.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5RenderTarget.h"
#include "Render/RenderServices.h"
#include "Scene/Camera.h"

// What this file needs of the layers above it.
static RenderDevice::Services& Above() { return GetRenderServices().mDevice; }
static RenderDevice::ViewServices& View() { return GetRenderServices().mView; }

bool     RenderDevice::mbInFrame = false;
bool     RenderDevice::mbInScene = false;
bool     RenderDevice::mbEnableRendering = true;
int      RenderDevice::mRenderDelayFrames = 0;
bool     RenderDevice::mbReInitializeDevice = false;
bool     RenderDevice::mDeviceIsInitialized = false;
uint32_t RenderDevice::msRenderHwnd = 0;

int     RenderDevice::sBackbufferWidth = 0;
int     RenderDevice::sBackbufferHeight = 0;
Vector2 RenderDevice::mFullScreenSize;
int     RenderDevice::mCurrentDeviceOrientation = 2;
bool    RenderDevice::sbForceAspectRatio = true;
bool    RenderDevice::smLightRadiusForDistanceComp = false;
float   RenderDevice::sfGameContentAspectRatio = 4.0f / 3.0f;
bool    RenderDevice::m16By9RenderingEnabled = true;

Q5RenderViewport RenderDevice::mViewport;
Color            RenderDevice::mClearColor{0.0f, 0.0f, 0.0f, 1.0f};

Q5RenderTarget*                           RenderDevice::smpRenderTarget = nullptr;
Q5ZBuffer*                                RenderDevice::smpZBuffer = nullptr;
bool                                      RenderDevice::smbDirtyRenderTarget = false;
uint32_t                                  RenderDevice::smRenderTargetClearMask = 0;
Color                                     RenderDevice::smRenderTargetClearColor{0.0f, 0.0f, 0.0f, 0.0f};
unsigned int                              RenderDevice::mRenderTargetFBO = 0;
std::vector<RenderDevice::DefaultZBuffer> RenderDevice::smDefaultZBuffers;
std::list<RenderDevice::DynamicBuffer>    RenderDevice::smDynamicBuffers;

RenderDevice::CurrentRenderState RenderDevice::smCurrentRenderState;
Q5Texture*         RenderDevice::mpCurTex[16] = {};
Q5IndexBuffer*     RenderDevice::mpIndexBuffer = nullptr;
Q5VertexBuffer*    RenderDevice::mStreamSources[12] = {};

uint32_t RenderDevice::mTotalVram = 0;
int      RenderDevice::mPixelShaderVersion = 0;
int      RenderDevice::mVertexShaderVersion = 0;
int      RenderDevice::smCurAAQualityLevel = 0;

bool RenderDevice::mbLightmapsOnly = false;
bool RenderDevice::mbBaseTextureOnly = false;
bool RenderDevice::mbLowQualityRender = false;
bool RenderDevice::mbForceLowQualityRender = false;
bool RenderDevice::sbForcedAlphaEnablesZWrite = false;

int RenderDevice::mNumPrimitiveDrawCalls = 0;
int RenderDevice::mNumPrimitivesDrawn = 0;
int RenderDevice::mNumVertsDrawn = 0;

unsigned int       RenderDevice::kGLZFuncTable[9] = {};
unsigned int       RenderDevice::kGLAlphaFuncTable[9] = {};
unsigned int       RenderDevice::kGLBlendOpTable[4] = {};
unsigned int       RenderDevice::kGLBlendTable[15] = {};
Q5RenderStateBlock RenderDevice::kExcludedRenderState;

namespace {

enum : uint32_t { kClearColorBit = 0x4000, kClearDepthBit = 0x100 };

// The view's framebuffer: what the default render target draws into.
unsigned int sDefaultFramebuffer = 0;
// The device came up before: the next Initialize rebuilds it.
bool sbInitializedBefore = false;

// A table lookup that cannot leave the table: codes outside it give entry 0.
template <size_t N>
unsigned int Lookup(const unsigned int (&table)[N], unsigned int code) {
    return code < N ? table[code] : table[0];
}

void TargetSize(const Q5RenderTarget* target, int& width, int& height) {
    if (!target || target->mbDefault) {
        width = RenderDevice::sBackbufferWidth;
        height = RenderDevice::sBackbufferHeight;
    } else {
        width = int(target->mTexture.mWidth);
        height = int(target->mTexture.mHeight);
    }
}

}  // namespace

// ---- life cycle

void RenderDevice::FillGLTables() {
    static const unsigned int kZ[9] = {0, GL_NEVER, GL_GREATER, GL_EQUAL, GL_GEQUAL, GL_LESS, GL_NOTEQUAL, GL_LEQUAL,
                                       GL_ALWAYS};
    static const unsigned int kAlpha[9] = {0, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
                                           GL_GEQUAL, GL_ALWAYS};
    static const unsigned int kOp[4] = {0, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};
    static const unsigned int kBlend[15] = {0, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                            GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                            GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_ZERO, GL_ZERO, GL_ZERO,
                                            GL_CONSTANT_COLOR};
    std::copy(std::begin(kZ), std::end(kZ), kGLZFuncTable);
    std::copy(std::begin(kAlpha), std::end(kAlpha), kGLAlphaFuncTable);
    std::copy(std::begin(kOp), std::end(kOp), kGLBlendOpTable);
    std::copy(std::begin(kBlend), std::end(kBlend), kGLBlendTable);
}

void RenderDevice::ReadPreferences(PropertySet* prefs) {
    float w = 0.0f, h = 0.0f;
    if (View().mGetKeyWindowSize(w, h)) {
        prefs->SetKeyValue(Symbol("Window Size"), Vector2(w, h));
        prefs->SetKeyValue(Symbol("Fullscreen Size"), Vector2(w, h));
    }
    bool softwareVertices = false;   // read and not used
    prefs->GetKeyValue(Symbol("Force software vertex processing"), softwareVertices, PropertySet::eSearchParents);
    prefs->GetKeyValue(Symbol("Lightmaps only"), mbLightmapsOnly, PropertySet::eSearchParents);
    prefs->GetKeyValue(Symbol("Base Texture only"), mbBaseTextureOnly, PropertySet::eSearchParents);
    prefs->GetKeyValue(Symbol("Low Quality Render"), mbLowQualityRender, PropertySet::eSearchParents);
}

void RenderDevice::AddPreferenceCallbacks(PropertySet* prefs) {
    const Symbol background("Background Color"), aa("Fullscreen anti-aliasing quality"),
        lightmaps("Lightmaps only"), base("Base Texture only"), lowQuality("Low Quality Render");
    prefs->RemoveCallback(background, &SetClearColor);
    prefs->RemoveCallback(aa, &SetAntialiasedQuality);
    prefs->RemoveCallback(lightmaps, &SetLightmapsOnly);
    prefs->RemoveCallback(base, &SetBaseTextureOnly);
    prefs->RemoveCallback(lowQuality, &SetLowQualityRender);
    prefs->AddCallback(background, &SetClearColor);
    prefs->CallAllCallbacks();
    prefs->AddCallback(aa, &SetAntialiasedQuality);
    prefs->AddCallback(lightmaps, &SetLightmapsOnly);
    prefs->AddCallback(base, &SetBaseTextureOnly);
    prefs->AddCallback(lowQuality, &SetLowQualityRender);
}

bool RenderDevice::Initialize(unsigned long window) {
    mDeviceIsInitialized = false;
    D3DFont::Shutdown();
    const bool openGL2 = View().mIsOpenGL2();
    gGL.Load(openGL2);
    PropertySet* prefs = GameEngine::GetPreferences().GetObject();
    if (prefs) ReadPreferences(prefs);
    {
        Handle<PropertySet> renderingProps("rendering_system.prop");
        if (PropertySet* props = renderingProps.GetObject())
            props->GetKeyValue(Symbol("Forced Alpha Enables Z Writes"), sbForcedAlphaEnablesZWrite,
                               PropertySet::eSearchParents);
    }
    FillGLTables();
    if (window != 0) msRenderHwnd = uint32_t(window);
    if (sbInitializedBefore) {
        // The old targets go: nothing may still point at them, and the next draw rebinds.
        Q5RenderTargetManager::FreeAllRenderTargets();
        smpRenderTarget = nullptr;
        smbDirtyRenderTarget = true;
    }
    mTotalVram = openGL2 ? 0x1E00000u : 0x1600000u;
    // The recorded orientation decides the logical screen the viewport and the cameras are set up for.
    UpdateDeviceOrientation();
    View().mGetBackBufferSize(sBackbufferWidth, sBackbufferHeight);
    mFullScreenSize = Vector2(float(sBackbufferWidth), float(sBackbufferHeight));
    mPixelShaderVersion = 1;
    mVertexShaderVersion = 3;
    sDefaultFramebuffer = View().mGetDefaultRenderTarget();
    kExcludedRenderState = Q5RenderStateBlock::kEmpty;
    if (openGL2) {
        kExcludedRenderState.SetStateMask(eRSAlphaRef);
        kExcludedRenderState.SetStateMask(eRSAlphaFunc);
    }
    ConsoleMessage(2) << "sBackbufferWidth" << "=" << sBackbufferWidth << "," << "sBackbufferHeight" << "="
                      << sBackbufferHeight << "," << "\n";
    if (prefs) AddPreferenceCallbacks(prefs);
    mbForceLowQualityRender = false;
    ResetStateInfo();
    if (Above().mInitEffectsSystem) Above().mInitEffectsSystem();
    InitStaticResources();
    gGL.Enable(GL_SCISSOR_TEST);
    gGL.CullFace(GL_BACK);
    InvalidateRenderState();
    SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    if (FileSysBase::pgFileSys) FileSysBase::pgFileSys->GoHome(2);
    Camera::ResetAllCamerasFOV();
    int x = 0, y = 0, w = sBackbufferWidth, h = sBackbufferHeight;
    if (sbForceAspectRatio) Compute_ForcedAspectRatio_Viewport(sBackbufferWidth, sBackbufferHeight, x, y, w, h);
    mViewport = Q5RenderViewport(-1, -1, -1, -1, -1.0f, -1.0f);   // differs from any real one: always sent
    SetCurrentViewport(x, y, w, h, 0.0f, 1.0f);
    _GetDefaultZBuffer(sBackbufferWidth, sBackbufferHeight);
    if (mRenderTargetFBO) gGL.DeleteFramebuffers(1, &mRenderTargetFBO);
    mRenderTargetFBO = 0;
    gGL.GenFramebuffers(1, &mRenderTargetFBO);
    mbReInitializeDevice = false;
    mDeviceIsInitialized = true;
    sbInitializedBefore = true;
    return true;
}

bool RenderDevice::Shutdown() {
    mDeviceIsInitialized = false;
    ReleaseEngineObjects();
    D3DFont::Shutdown();
    gGL.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (mRenderTargetFBO) gGL.DeleteFramebuffers(1, &mRenderTargetFBO);
    mRenderTargetFBO = 0;
    for (DefaultZBuffer& z : smDefaultZBuffers) delete z.mpZBuffer;
    smDefaultZBuffers.clear();
    for (DynamicBuffer& b : smDynamicBuffers) gGL.DeleteBuffers(1, &b.mGLBuffer);
    smDynamicBuffers.clear();
    if (Above().mReleaseEffectsSystem) Above().mReleaseEffectsSystem();
    Q5RenderTargetManager::FreeAllRenderTargets();
    smpRenderTarget = nullptr;
    smpZBuffer = nullptr;
    smbDirtyRenderTarget = true;
    sbInitializedBefore = false;
    return true;
}

bool RenderDevice::BeginFrame() {
    if (mbInFrame) return false;
    UpdateDeviceOrientation();
    mbInFrame = true;
    return true;
}

void RenderDevice::EndFrame() { mbInFrame = false; }

bool RenderDevice::BeginScene() {
    if (mbInScene) return false;
    if (sbForceAspectRatio) {
        int x = 0, y = 0, w = 0, h = 0;
        Compute_ForcedAspectRatio_Viewport(sBackbufferWidth, sBackbufferHeight, x, y, w, h);
        SetCurrentViewport(x, y, w, h, 0.0f, 1.0f);
    }
    mbInScene = true;
    return true;
}

void RenderDevice::EndScene() { mbInScene = false; }

void RenderDevice::Present() {
    // A frame that drew nothing (the game's first, before its scene opens)
    // would put an empty screen between the splash and the scene.
    if (mNumPrimitiveDrawCalls == 0) RenderUtility::DrawHeldSplash();
    else RenderUtility::ReleaseHeldSplash();
    View().mPresent();
    if (mbReInitializeDevice) Initialize(msRenderHwnd);
    while (!smDynamicBuffers.empty() && Metrics::mFrameNum - smDynamicBuffers.back().mLastUsedFrame >= 121) {
        gGL.DeleteBuffers(1, &smDynamicBuffers.back().mGLBuffer);
        smDynamicBuffers.pop_back();
    }
}

void RenderDevice::SetAntialiasedQuality(int quality) {
    if (quality < 0) quality = -1;
    // Written back only when it changes, so the write does not call this again.
    PropertySet* prefs = GameEngine::GetPreferences().GetObject();
    int stored = quality;
    const Symbol key("Fullscreen anti-aliasing quality");
    if (prefs && (!prefs->GetKeyValue(key, stored, PropertySet::eSearchParents) || stored != quality))
        prefs->SetKeyValue(key, quality);
    mbReInitializeDevice = true;
}

// ---- clearing

void RenderDevice::ClearWithMask(uint32_t mask, const Color& color, bool wholeDevice) {
    if (!mask) return;
    const Q5RenderViewport saved = mViewport;
    if (wholeDevice) {
        CRect device{0, 0, sBackbufferWidth, sBackbufferHeight};
        if (Above().mGetGameWindowRect) Above().mGetGameWindowRect(device);
        SetCurrentViewport(device.left, device.top, device.Width(), device.Height(), saved.mMinZ, saved.mMaxZ);
    }
    // A clear honours the write masks: open them for the clear, then put back what the state says.
    const uint32_t colorMask = mCurrentRenderState.InternalGetRenderState(eRSColorWriteEnable);
    const bool depthWrite = mCurrentRenderState.InternalGetRenderState(eRSZWriteEnable) != 0;
    const bool known = mCurrentRenderState != Q5RenderStateBlock::kInvalid;
    if ((mask & kClearColorBit) && (!known || colorMask != eRSColorWriteAll)) gGL.ColorMask(1, 1, 1, 1);
    if ((mask & kClearDepthBit) && (!known || !depthWrite)) gGL.DepthMask(1);
    gGL.ClearColor(color.r, color.g, color.b, 0.0f);
    gGL.ClearDepthf(0.0f);
    gGL.Clear(mask);
    if ((mask & kClearColorBit) && known && colorMask != 15)
        gGL.ColorMask(colorMask & 1, (colorMask >> 1) & 1, (colorMask >> 2) & 1, (colorMask >> 3) & 1);
    if ((mask & kClearDepthBit) && known && !depthWrite) gGL.DepthMask(0);
    if (wholeDevice) SetCurrentViewport(saved);
}

void RenderDevice::ClearAll() {
    smRenderTargetClearMask &= ~(kClearColorBit | kClearDepthBit);
    _BindCurrentFrameBuffer();
    CRect device;
    const bool window = Above().mGetGameWindowRect && Above().mGetGameWindowRect(device);
    ClearWithMask(kClearColorBit | kClearDepthBit, mClearColor, sbForceAspectRatio && window);
}

void RenderDevice::ClearColor(bool useDeviceColor, Color color) {
    smRenderTargetClearMask &= ~kClearColorBit;
    _BindCurrentFrameBuffer();
    ClearWithMask(kClearColorBit, useDeviceColor ? mClearColor : color, false);
}

void RenderDevice::ClearZ() {
    smRenderTargetClearMask &= ~kClearDepthBit;
    _BindCurrentFrameBuffer();
    ClearWithMask(kClearDepthBit, mClearColor, sbForceAspectRatio);
}

void RenderDevice::ClearZBuffer() {
    smRenderTargetClearMask &= ~kClearDepthBit;
    _BindCurrentFrameBuffer();
    ClearWithMask(kClearDepthBit, mClearColor, false);
}

void RenderDevice::SetClearColor(const Color& color) {
    mClearColor.r = color.r;
    mClearColor.g = color.g;
    mClearColor.b = color.b;
}

// ---- viewports

void RenderDevice::SetCurrentViewport(const Q5RenderViewport& viewport) {
    if (viewport == mViewport) return;
    mViewport = viewport;
    gGL.Viewport(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight);
    gGL.Scissor(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight);
    gGL.DepthRangef(viewport.mMaxZ, viewport.mMinZ);
}

void RenderDevice::SetCurrentViewport(int x, int y, int width, int height, float minZ, float maxZ) {
    SetCurrentViewport(Q5RenderViewport(width, height, x, y, minZ, maxZ));
}

// ---- render targets

Q5RenderTarget* RenderDevice::SetCurrentRenderTarget(Q5RenderTarget* target, bool resetZBuffer, bool clearColor,
                                                     Color color, unsigned long) {
    if (target == smpRenderTarget) return smpRenderTarget;
    if (smRenderTargetClearMask & kClearColorBit) _BindCurrentFrameBuffer();
    smpRenderTarget = target;
    if (resetZBuffer) smpZBuffer = nullptr;
    if (clearColor) {
        smRenderTargetClearMask |= kClearColorBit;
        smRenderTargetClearColor = color;
    }
    int w = 0, h = 0;
    TargetSize(target, w, h);
    SetCurrentViewport(0, 0, w, h, mViewport.mMinZ, mViewport.mMaxZ);
    smbDirtyRenderTarget = true;
    return smpRenderTarget;
}

bool RenderDevice::SetCurrentZBuffer(Q5ZBuffer* zbuffer, bool clear) {
    if (zbuffer == smpZBuffer) return true;
    if (smRenderTargetClearMask & kClearDepthBit) _BindCurrentFrameBuffer();
    smpZBuffer = zbuffer;
    if (clear) smRenderTargetClearMask |= kClearDepthBit;
    smbDirtyRenderTarget = true;
    return true;
}

void RenderDevice::_BindCurrentFrameBuffer() {
    if (!smbDirtyRenderTarget) return;
    Q5RenderTarget* target = smpRenderTarget;
    int w = 0, h = 0;
    TargetSize(target, w, h);
    if (!target || target->mbDefault) {
        gGL.BindFramebuffer(GL_FRAMEBUFFER, sDefaultFramebuffer);
    } else {
        gGL.BindFramebuffer(GL_FRAMEBUFFER, mRenderTargetFBO);
        gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->mTexture.mGLTexture, 0);
        Q5ZBuffer* zbuffer = smpZBuffer ? smpZBuffer : _GetDefaultZBuffer(w, h);
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                    zbuffer ? zbuffer->mGLRenderbuffer : 0);
    }
    if (smRenderTargetClearMask) {
        const Q5RenderViewport saved = mViewport;
        SetCurrentViewport(0, 0, w, h, saved.mMinZ, saved.mMaxZ);
        ClearWithMask(smRenderTargetClearMask, smRenderTargetClearColor, false);
        SetCurrentViewport(saved);
        smRenderTargetClearMask = 0;
    }
    smbDirtyRenderTarget = false;
}

Q5ZBuffer* RenderDevice::_GetDefaultZBuffer(int width, int height) {
    for (const DefaultZBuffer& z : smDefaultZBuffers)
        if (z.mWidth == width && z.mHeight == height) return z.mpZBuffer;
    auto* zbuffer = new Q5ZBuffer();
    zbuffer->CreateZBuffer(unsigned(width), unsigned(height));
    smDefaultZBuffers.push_back({zbuffer, width, height});
    return zbuffer;
}

// ---- drawing

void RenderDevice::SetIndexBuffer(Q5IndexBuffer* buffer) {
    mpIndexBuffer = buffer;
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->GetGLBuffer() : 0);
}

int RenderDevice::VertexCountOf(unsigned int mode, int n) {
    switch (mode) {
    case GL_POINTS: return n;
    case GL_LINES: return 2 * n;
    case GL_LINE_STRIP: return n + 1;
    case GL_TRIANGLES: return 3 * n;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN: return n + 2;
    default: return 0;
    }
}

void RenderDevice::DrawPrimitive(unsigned int mode, int firstVertex, int primitiveCount) {
    const int count = VertexCountOf(mode, primitiveCount);
    ++mNumPrimitiveDrawCalls;
    mNumPrimitivesDrawn += primitiveCount;
    mNumVertsDrawn += count;
    _BindCurrentFrameBuffer();
    if (count > 0) gGL.DrawArrays(mode, firstVertex, count);
}

void RenderDevice::DrawIndexedPrimitive(unsigned int mode, int, int vertexCount, int startIndex,
                                        int primitiveCount) {
    const int count = VertexCountOf(mode, primitiveCount);
    ++mNumPrimitiveDrawCalls;
    mNumPrimitivesDrawn += primitiveCount;
    mNumVertsDrawn += vertexCount;
    _BindCurrentFrameBuffer();
    const int indexSize = mpIndexBuffer ? mpIndexBuffer->GetIndexSize() : 2;
    // 4-byte index buffers exist only where GL draws 32-bit indices.
    if (count > 0)
        gGL.DrawElements(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(intptr_t(startIndex) * indexSize));
}

void RenderDevice::ClearTexture(int unit) {
    if (unit < 0 || unit >= 16) return;
    gGL.ActiveTexture(GL_TEXTURE0 + unit);
    gGL.BindTexture(GL_TEXTURE_2D, 0);
    mpCurTex[unit] = nullptr;
}

void RenderDevice::ClearAllTextures() {
    for (int unit = 0; unit < 16; ++unit) ClearTexture(unit);
}

void RenderDevice::ResetStateInfo() {
    for (int unit = 0; unit < 16; ++unit)
        if (mpCurTex[unit]) ClearTexture(unit);
    std::fill(std::begin(mStreamSources), std::end(mStreamSources), nullptr);
    std::fill(std::begin(mpCurTex), std::end(mpCurTex), nullptr);
}

void RenderDevice::ResetStats() { mNumPrimitiveDrawCalls = mNumPrimitivesDrawn = mNumVertsDrawn = 0; }

// ---- state

void RenderDevice::InvalidateRenderState() {
    mCurrentRenderState = Q5RenderStateBlock::kInvalid;
    smCurrentRenderState.mResendAll = 1;
}

bool RenderDevice::IsCurrentRenderState(const Q5RenderStateBlock& block) {
    const uint32_t* cur = mCurrentRenderState.mData;
    const uint32_t* ex = kExcludedRenderState.mData;
    for (int w = 0; w < Q5RenderStateBlock::kNumWords; ++w)
        if ((block.mData[w] ^ cur[w]) & ~ex[w]) return false;
    return !smCurrentRenderState.mResendAll;
}

// Out of line, so that the inline check stays small where it is repeated.
__attribute__((noinline)) void RenderDevice::SendRenderStateBlockIfChanged(const Q5RenderStateBlock& block) {
    if (!IsCurrentRenderState(block)) SendRenderStateBlock(block);
}

__attribute__((noinline)) void RenderDevice::SendMergedRenderStateBlock(const Q5RenderStateBlock& instance,
                                                                       const Q5RenderStateBlock& pass,
                                                                       const Q5RenderStateBlock& mask) {
    SendRenderStateBlockIfChanged(instance.Merge(pass, mask));
}

void RenderDevice::SendRenderStateBlock(const Q5RenderStateBlock& block) {
    Q5RenderStateBlock& cur = mCurrentRenderState;
    const bool force = smCurrentRenderState.mResendAll || cur == Q5RenderStateBlock::kInvalid;
    auto changed = [&](unsigned int field) {
        return force || block.InternalGetRenderState(field) != cur.InternalGetRenderState(field);
    };
    auto enable = [](unsigned int cap, bool on) { on ? gGL.Enable(cap) : gGL.Disable(cap); };
    if (changed(eRSZEnable)) enable(GL_DEPTH_TEST, block.InternalGetRenderState(eRSZEnable) != 0);
    if (changed(eRSZFunc)) gGL.DepthFunc(Lookup(kGLZFuncTable, block.InternalGetRenderState(eRSZFunc)));
    if (changed(eRSZWriteEnable)) gGL.DepthMask(block.InternalGetRenderState(eRSZWriteEnable) != 0);
    if (changed(eRSAlphaBlendEnable)) enable(GL_BLEND, block.InternalGetRenderState(eRSAlphaBlendEnable) != 0);
    if (changed(eRSBlendOp)) gGL.BlendEquation(Lookup(kGLBlendOpTable, block.InternalGetRenderState(eRSBlendOp)));
    if (changed(eRSSrcBlend) || changed(eRSDestBlend))
        gGL.BlendFunc(Lookup(kGLBlendTable, block.InternalGetRenderState(eRSSrcBlend)),
                      Lookup(kGLBlendTable, block.InternalGetRenderState(eRSDestBlend)));
    if (changed(eRSColorWriteEnable)) {
        const unsigned int m = block.InternalGetRenderState(eRSColorWriteEnable);
        gGL.ColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    }
    if (changed(eRSDepthBias)) {
        if (block.InternalGetRenderState(eRSDepthBias) != 0) {
            gGL.Enable(GL_POLYGON_OFFSET_FILL);
            gGL.PolygonOffset(0.0f, 1.0f);
        } else {
            gGL.Disable(GL_POLYGON_OFFSET_FILL);
        }
    }
    if (changed(eRSCullMode) || changed(eRSInvertCullMode)) {
        const unsigned int mode = block.InternalGetRenderState(eRSCullMode);
        const bool invert = block.InternalGetRenderState(eRSInvertCullMode) != 0;
        if (mode == eRSCullClockwise || mode == eRSCullCounterClockwise) {
            gGL.FrontFace((mode == eRSCullClockwise) != invert ? GL_CCW : GL_CW);
            gGL.Enable(GL_CULL_FACE);
        } else {
            gGL.Disable(GL_CULL_FACE);
        }
    }
    if (View().mIsOpenGL2()) {
        if (changed(eRSBlendColor)) {
            const uint32_t c = block.InternalGetRenderState(eRSBlendColor);
            gGL.BlendColor(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                           float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f);
        }
    } else {
        if (changed(eRSAlphaTestEnable)) enable(GL_ALPHA_TEST, block.InternalGetRenderState(eRSAlphaTestEnable) != 0);
        if (changed(eRSAlphaFunc) || changed(eRSAlphaRef))
            gGL.AlphaFunc(Lookup(kGLAlphaFuncTable, block.InternalGetRenderState(eRSAlphaFunc)),
                          float(block.InternalGetRenderState(eRSAlphaRef)) / 255.0f);
    }
    cur = block;
    smCurrentRenderState.mResendAll = 0;
}

void RenderDevice::InternalSetRenderState(int state, int value) {
    if (state < 0 || state >= Q5RenderStateBlock::kNumStates) return;
    Q5RenderStateBlock block = mCurrentRenderState;
    block.InternalSetRenderState(unsigned(state), unsigned(value));
    SetRenderStateBlock(block);
}

void RenderDevice::SetBlendMode(eBlendMode mode) {
    Q5RenderStateBlock block = mCurrentRenderState;
    block.SetBlendMode(unsigned(mode), false);
    SetRenderStateBlock(block);
}

void RenderDevice::SetDepthMode(const ZTestFunction& function) {
    InternalSetRenderState(eRSZFunc, function.mZTestType);
}

// ---- memory

bool RenderDevice::AllocateGLBuffer(unsigned int target, unsigned int size, void* data, unsigned int usage) {
    for (int i = 0; i < 16 && gGL.GetError() != GL_NO_ERROR; ++i) {
    }
    Q5Texture::GLStorageScope scope;
    gGL.BufferData(target, GLsizeiptr(size), data, usage);
    GLenum error = gGL.GetError();
    if (error != GL_OUT_OF_MEMORY) return error == GL_NO_ERROR;
    ConsoleMessage(0) << "*** OpenGL vram allocation of " << size << " bytes failed.  This is NOT a fatal error.\n";
    ConsoleMessage(0) << "    Vram usage is currently at " << Q5RenderResource::smTotalEstimatedVramUsage << " / "
                      << mTotalVram << " bytes\n";
    GLenum last = error;
    const unsigned long reclaim = std::max<unsigned long>(2ul * size, 0x1400000ul);
    for (int attempt = 0; attempt < 10 && last == GL_OUT_OF_MEMORY; ++attempt) {
        if (Above().mReclaimVram) Above().mReclaimVram(unsigned(reclaim));
        else if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) cache->ReclaimVram(reclaim, false);
        gGL.BufferData(target, GLsizeiptr(size), data, usage);
        last = gGL.GetError();
    }
    if (last == GL_OUT_OF_MEMORY) {
        ConsoleMessage(0) << "*** OpenGL vram allocation failed again.  This IS fatal.\n";
        return false;
    }
    if (last == GL_NO_ERROR) ConsoleMessage(0) << " SUCCESS!!\n";
    return last == GL_NO_ERROR;
}

bool RenderDevice::CaptureBackBuffer(std::vector<unsigned char>& rgba, unsigned long& width, unsigned long& height) {
    GetBackBufferResolution(width, height);
    rgba.clear();
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
    // ES 2.0 only promises RGBA reads; GL's rows run bottom up.
    std::vector<unsigned char> bottomUp(width * height * 4);
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, int(width), int(height), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    rgba.resize(bottomUp.size());
    const size_t row = width * 4;
    for (unsigned long y = 0; y < height; ++y)
        std::copy_n(&bottomUp[(height - 1 - y) * row], row, &rgba[y * row]);
    return true;
}
