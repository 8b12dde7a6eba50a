// The engine's single rendering device over OpenGL ES (static members only):
// the GL-side frame, reversed-depth viewports, letter-boxing and orientation,
// deferred render-target binding and clears, packed render state sent only where
// it changed, draws and their statistics, the video-memory budget, presenting and
// re-initialisation, and the static textures the other rendering parts use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "Containers/Ptr.h"
#include "Foundation/Color.h"
#include "Foundation/String.h"
#include "Foundation/Matrix.h"
#include "Foundation/Vector.h"
#include "Foundation/Service.h"
#include "Game/GameWindowRect.h"
#include "Render/Q5RenderStateBlock.h"
#include "Scene/Q5RenderViewport.h"
#include "ObjectModel/Handle.h"
#include "Render/Q5Texture.h"

class Agent;
class PropertySet;
class Q5IndexBuffer;
class Q5RenderTarget;
class Q5VertexBuffer;
class Q5ZBuffer;
template <class T> class DCArray;

class RenderDevice {
public:
    enum eBlendMode {
        kBlendNormal = 0, kBlendAlpha = 1, kBlendAlphaAlphaTest = 2, kBlendAlphaTest = 3, kBlendInvAlphaTest = 4,
        kBlendAdd = 5, kBlendMultiply = 6, kBlendInvMultiply = 7, kBlendAlphaAdd = 8, kBlendAlphaSubtract = 9
    };

    // What the device needs from the layers above it, handed in by the engine
    // (and by tests). Unset services answer "none" or do nothing.
    struct Services {
        Service<bool(CRect&)>       mGetGameWindowRect;   // the game window's device rectangle
        Service<void()>             mResetAllCamerasFOV;
        Service<void()>             mGoHome;              // the file system back to its home folder
        Service<void(unsigned int)> mReclaimVram;         // frees that much video memory (unset: the object cache)
        Service<void()>             mInitEffectsSystem;
        Service<void()>             mReleaseEffectsSystem;
        Service<bool()>             mEffectsSystemExists;
    };

    // What the application shell's view offers the device (its plain functions):
    // the framebuffer and its size, the GL version, the orientation, presenting.
    // The view fills these in when it comes up.
    struct ViewServices {
        Service<unsigned()>           mGetDefaultRenderTarget;    // iPhone_GetDefaultRenderTarget
        Service<void(int&, int&)>     mGetBackBufferSize;         // iPhone_GetBackBufferSize
        Service<bool()>               mIsOpenGL2;                 // iPhone_IsOpenGL2
        Service<void()>               mPresent;                   // iPhone_Present
        Service<int()>                mGetDeviceOrientation;      // IPhone_GetDeviceOrientation
        Service<void()>               mRecordDeviceOrientation;   // IPhone_RecordDeviceOrientation
        Service<bool(float&, float&)> mGetKeyWindowSize;          // IPhone_GetKeyWindowSize
    };
    static ViewServices sView;

    // Life cycle.
    static bool Initialize(unsigned long window);
    static bool Shutdown();
    static void InitStaticResources();
    static void ReleaseEngineObjects();
    // The game cursor, drawn as a billboard each frame, with the settings and
    // script calls of rolling onto and off an agent (Render/RenderDeviceCursor.cpp).
    static void SetCursorSize(float size) { mCursorSize = size; }
    static void SetCursorOffset(float x, float y) { mCursorOffsetX = x; mCursorOffsetY = y; }
    static void SetCursorColor(const Color& color) { mCursorColor = color; }
    static void SetCursorTexture(Handle<Q5Texture> texture);
    static Handle<Q5Texture> GetCursorTexture();
    static void SetCursorProps(Handle<PropertySet> props);
    static void ResetCursor();
    static void SetRolledOnCallback(const String& name) { mRolledOnCallback = name; }
    static void SetRolledOffCallback(const String& name) { mRolledOffCallback = name; }
    static void HandleRollOn(Agent* agent);
    static void HandleRollOff();
    static void ReleaseCursorObjects();
    static void DrawCursor();
    // Whether DrawCursor's cursor is seen: shown by the game, a texture to
    // draw, the window not showing the system's own, and inside the drawing
    // area. The host hides the system pointer while it is.
    static bool IsCursorDrawn();
    static bool BeginFrame();
    static void EndFrame();
    static bool BeginScene();
    static void EndScene();
    static void Present();
    static void PurgeD3DResources() {}
    static bool TestResolution(int, int) { return false; }
    static void GetDisplayResolutions(DCArray<Vector2>& out);

    // Clearing; each applies the deferred binding first.
    static void ClearAll();
    static void ClearColor(bool useDeviceColor, Color color);
    static void ClearZ();
    static void ClearZBuffer();
    static void SetClearColor(const Color& color);

    // Viewports and screen.
    static void SetCurrentViewport(const Q5RenderViewport& viewport);
    static void SetCurrentViewport(int x, int y, int width, int height, float minZ, float maxZ);
    static void GetCurrentViewport(Q5RenderViewport& out) { out = mViewport; }
    static CRect GetCurrentViewport();
    static CRect GetCurrentLogicalViewport();
    static CRect GetCurrentLogicalScreen();
    static void GetBackBufferResolution(unsigned long& width, unsigned long& height);
    // The back buffer as RGBA bytes, top row first; false (and nothing) when it has no pixels.
    static bool CaptureBackBuffer(std::vector<unsigned char>& rgba, unsigned long& width, unsigned long& height);
    static void UpdateDeviceOrientation();
    static void ForceUpdateDeviceOrientation();
    static float GetCurrentAspectRatio();
    static float GetWidescreenAspectRatio() { return 16.0f / 9.0f; }
    static void SetGameContentAspectRatio(float ratio) { sfGameContentAspectRatio = ratio; }
    static float GetGameContentAspectRatio();
    static void Compute_ForcedAspectRatio_Viewport(int width, int height, int& x, int& y, int& outWidth,
                                                   int& outHeight);
    static void ComputeAdjustedViewport(unsigned int width, unsigned int height, Q5RenderViewport& out);

    // Render targets and depth buffers (bound lazily, before the next draw or clear).
    static Q5RenderTarget* SetCurrentRenderTarget(Q5RenderTarget* target, bool resetZBuffer, bool clearColor,
                                                  Color color, unsigned long unused);
    static bool SetCurrentZBuffer(Q5ZBuffer* zbuffer, bool clear);
    static void _BindCurrentFrameBuffer();
    static Q5ZBuffer* _GetDefaultZBuffer(int width, int height);
    static void CopyBackBufferToRenderTarget(Q5RenderTarget*) { _BindCurrentFrameBuffer(); }

    // Drawing. The mode is GL's primitive mode.
    static void SetIndexBuffer(Q5IndexBuffer* buffer);
    static void DrawPrimitive(unsigned int mode, int firstVertex, int primitiveCount);
    static void DrawIndexedPrimitive(unsigned int mode, int baseVertex, int vertexCount, int startIndex,
                                     int primitiveCount);
    static int  VertexCountOf(unsigned int mode, int primitiveCount);
    static void ClearTexture(int unit);
    static void ClearAllTextures();
    static void ResetStateInfo();
    static void ResetStats();

    // State.
    // Sends the groups that differ from the current block. Most sends find the
    // very block that is current: that check is inline, two compares; the
    // compare outside the excluded states and the send are out of line.
    static void SetRenderStateBlock(const Q5RenderStateBlock& block) {
        if (IsTheCurrentBlock(LowWords(block), block.mData[2])) [[likely]]
            return;
        SendRenderStateBlockIfChanged(block);
    }
    // The same for an instance's block with a pass's forced states merged in
    // (Q5RenderStateBlock::Merge): the merged words stay in registers for the
    // check, and the block is made in memory only past it.
    static void SetMergedRenderStateBlock(const Q5RenderStateBlock& instance, const Q5RenderStateBlock& pass,
                                          const Q5RenderStateBlock& mask) {
        const uint64_t m01 = LowWords(mask);
        const uint32_t m2 = mask.mData[2];
        if (IsTheCurrentBlock((LowWords(instance) & ~m01) | (LowWords(pass) & m01),
                              (instance.mData[2] & ~m2) | (pass.mData[2] & m2))) [[likely]]
            return;
        SendMergedRenderStateBlock(instance, pass, mask);
    }
    static void SendRenderStateBlock(const Q5RenderStateBlock& block);
    // The next block is sent whole, whatever the current block says.
    static void InvalidateRenderState();
    // Nothing outside the excluded states differs from the current block, and no resend is pending.
    static bool IsCurrentRenderState(const Q5RenderStateBlock& block);
    static void InternalSetRenderState(int state, int value);
    static void SetBlendMode(eBlendMode mode);
    static void SetDepthMode(const ZTestFunction& function);

    // Memory: glBufferData, reclaiming video memory and retrying when GL runs out.
    static bool AllocateGLBuffer(unsigned int target, unsigned int size, void* data, unsigned int usage);

    static Q5Texture* GetToonTexture(unsigned long shades);

    // Preference callbacks.
    static void SetAntialiasedQuality(int quality);
    static void SetLightmapsOnly(bool on) { mbLightmapsOnly = on; }
    static void SetBaseTextureOnly(bool on) { mbBaseTextureOnly = on; }
    static void SetLowQualityRender(bool on) { mbLowQualityRender = on; }

    // Frame and scene state.
    static bool     mbInFrame;
    static bool     mbInScene;
    static bool     mbEnableRendering;
    static int      mRenderDelayFrames;
    static bool     mbReInitializeDevice;
    static bool     mDeviceIsInitialized;
    static uint32_t msRenderHwnd;

    // Back buffer, orientation and aspect.
    static int     sBackbufferWidth;
    static int     sBackbufferHeight;
    static Vector2 mFullScreenSize;
    static int     mCurrentDeviceOrientation;
    static bool    sbForceAspectRatio;
    static float   sfGameContentAspectRatio;
    static bool    m16By9RenderingEnabled;
    // Lights' falloff radii weigh the distances of the three-light search and
    // shape fixed-function attenuation.
    static bool    smLightRadiusForDistanceComp;

    static Q5RenderViewport mViewport;
    static Color            mClearColor;

    // Deferred binding.
    struct DefaultZBuffer {
        Q5ZBuffer* mpZBuffer;
        int        mWidth;
        int        mHeight;
    };
    struct DynamicBuffer {
        unsigned int mGLBuffer;
        int          mLastUsedFrame;
    };
    static Q5RenderTarget*             smpRenderTarget;
    static Q5ZBuffer*                  smpZBuffer;
    static bool                        smbDirtyRenderTarget;
    static uint32_t                    smRenderTargetClearMask;
    static Color                       smRenderTargetClearColor;
    static unsigned int                mRenderTargetFBO;
    static std::vector<DefaultZBuffer> smDefaultZBuffers;
    static std::list<DynamicBuffer>    smDynamicBuffers;   // most recently used first

    // State caches. The current block is the first member of a record whose
    // last word is non-zero while a whole resend is pending.
    struct CurrentRenderState {
        Q5RenderStateBlock mBlock;
        uint32_t           mResendAll = 1;
    };
    static CurrentRenderState  smCurrentRenderState;
    static Q5RenderStateBlock& mCurrentRenderState;
    static Q5Texture*         mpCurTex[16];
    static Q5IndexBuffer*     mpIndexBuffer;
    static Q5VertexBuffer*    mStreamSources[12];

    // Budget and capabilities.
    static uint32_t mTotalVram;
    static int      mPixelShaderVersion;
    static int      mVertexShaderVersion;
    static int      smCurAAQualityLevel;

    // Render options from the preferences.
    static bool mbLightmapsOnly;
    static bool mbBaseTextureOnly;
    static bool mbLowQualityRender;
    static bool mbForceLowQualityRender;
    static bool sbForcedAlphaEnablesZWrite;

    static Matrix4 mWorldTransform;
    static Matrix4 mViewTransform;
    static Matrix4 mProjTransform;
    static Matrix4 mCurrenTextureMatrix;

    static int mNumPrimitiveDrawCalls;
    static int mNumPrimitivesDrawn;
    static int mNumVertsDrawn;

    // The cursor's state.
    static bool                    mbDrawCursor;
    static float                   mCursorSize;
    static float                   mCursorOffsetX;
    static float                   mCursorOffsetY;
    static Color                   mCursorColor;
    static HandleLock<Q5Texture>   mhCursorTexture;
    static HandleLock<PropertySet> mhCursorProps;          // the default settings
    static HandleLock<PropertySet> mhCurrentCursorProps;   // the settings in force
    static WeakPtr<Agent>          mpCurrRolledOnAgent;
    static String                  mRolledOnCallback;
    static String                  mRolledOffCallback;

    // Static resources, owned by the device.
    static Q5Texture*      mpWhiteTx;
    static Q5Texture*      mpBlackTx;
    static Q5Texture*      mpDiffuseEnvMap;
    static Q5Texture*      mpDiffuseBumpLightmapEnvMap;
    static Q5Texture*      mpSmoothLightTexture;
    static Q5Texture*      mpBumpLightMapTexture;
    static Q5VertexBuffer* mpDefaultAlphaValueStream;
    static Q5Texture*      mpToonTexture[6];
    static std::map<int, Q5Texture> mLightEnvMap;

    // GL enumeration tables, indexed by the engine's codes.
    static unsigned int       kGLZFuncTable[9];
    static unsigned int       kGLAlphaFuncTable[9];
    static unsigned int       kGLBlendOpTable[4];
    static unsigned int       kGLBlendTable[15];
    static Q5RenderStateBlock kExcludedRenderState;

    // Diffuse environment map of n x n texels with contrast c.
    static void CreateDiffuseEnvMap(Q5Texture* texture, int n, int c);
    static void CreateCartoonShadesTextures();

private:
    static void SendMergedRenderStateBlock(const Q5RenderStateBlock& instance, const Q5RenderStateBlock& pass,
                                           const Q5RenderStateBlock& mask);
    static void SendRenderStateBlockIfChanged(const Q5RenderStateBlock& block);
    // The words of the current block, word 2 with the pending-resend flag
    // above it, so that one 64-bit compare covers both.
    static bool IsTheCurrentBlock(uint64_t w01, uint32_t w2) {
        uint64_t cur2;
        __builtin_memcpy(&cur2, reinterpret_cast<const char*>(&smCurrentRenderState) + 8, sizeof cur2);
        return w01 == LowWords(smCurrentRenderState.mBlock) && uint64_t(w2) == cur2;
    }
    static uint64_t LowWords(const Q5RenderStateBlock& block) {
        uint64_t w;
        __builtin_memcpy(&w, block.mData, sizeof w);
        return w;
    }
    static void FillGLTables();
    static void ReadPreferences(PropertySet* prefs);
    static void AddPreferenceCallbacks(PropertySet* prefs);
    static void ClearWithMask(uint32_t mask, const Color& color, bool wholeDevice);
};

inline Q5RenderStateBlock& RenderDevice::mCurrentRenderState = RenderDevice::smCurrentRenderState.mBlock;
static_assert(sizeof(RenderDevice::CurrentRenderState) == 16 &&
              offsetof(RenderDevice::CurrentRenderState, mResendAll) == 8 + sizeof(uint32_t));

