// Textures: GL storage, sampler parameters and the procedural creators.
#include "Render/Q5Texture.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Foundation/Color.h"
#include "Foundation/iPhoneHeap.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Platforms/GL/GLApi.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"

const unsigned int Q5Texture::kTextureWrapTable[3] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_CLAMP_TO_EDGE};

Q5Texture::GLStorageScope::GLStorageScope() : mPrevious(GlobalMemObj<iPhoneHeap>::Get().mbExternalAlloc) {
    GlobalMemObj<iPhoneHeap>::Get().mbExternalAlloc = 1;
}
Q5Texture::GLStorageScope::~GLStorageScope() { GlobalMemObj<iPhoneHeap>::Get().mbExternalAlloc = mPrevious; }

namespace {

unsigned char ToByte(float channel) { return (unsigned char)int(channel * 255.0f); }

bool IsPowerOfTwo(unsigned int v) { return (v & (v - 1)) == 0; }

}  // namespace

Q5Texture::Q5Texture() : mSamplerState(Q5SamplerStateBlock::kDefault) {}

Q5Texture::~Q5Texture() { Free(); }

Q5Texture::Q5Texture(Q5Texture&& other) noexcept : Q5Texture() { Swap(other); }

Q5Texture& Q5Texture::operator=(Q5Texture&& other) noexcept {
    if (this != &other) Swap(other);
    return *this;
}

void Q5Texture::Swap(Q5Texture& o) noexcept {
    using std::swap;
    const unsigned int mine = GetEstimatedVramUsage();
    SetEstimatedVramUsage(o.GetEstimatedVramUsage());
    o.SetEstimatedVramUsage(mine);
    swap(mGLTexture, o.mGLTexture);
    swap(mGLBuffer, o.mGLBuffer);
    swap(mSamplerState, o.mSamplerState);
    swap(mName, o.mName);
    swap(mImportName, o.mImportName);
    swap(mToolProps, o.mToolProps);
    swap(mbHasTextureData, o.mbHasTextureData);
    swap(mbIsMipMapped, o.mbIsMipMapped);
    swap(mbEmbedMipMaps, o.mbEmbedMipMaps);
    swap(mNumMipLevels, o.mNumMipLevels);
    swap(mD3DFormat, o.mD3DFormat);
    swap(mWidth, o.mWidth);
    swap(mHeight, o.mHeight);
    swap(mFileWidth, o.mFileWidth);
    swap(mFileHeight, o.mFileHeight);
    swap(mWiiForceWidth, o.mWiiForceWidth);
    swap(mWiiForceHeight, o.mWiiForceHeight);
    swap(mbWiiForceUncompressed, o.mbWiiForceUncompressed);
    swap(mTextureDataFormats, o.mTextureDataFormats);
    swap(mNormalMapFmt, o.mNormalMapFmt);
    swap(mTplTexutreDataSize, o.mTplTexutreDataSize);
    swap(mpTplTextureData, o.mpTplTextureData);
    swap(mTplAlphaDataSize, o.mTplAlphaDataSize);
    swap(mJPEGTextureDataSize, o.mJPEGTextureDataSize);
    swap(mpJPEGTextureData, o.mpJPEGTextureData);
    swap(mDataHolder[0], o.mDataHolder[0]);
    swap(mDataHolder[1], o.mDataHolder[1]);
    swap(mpNormalMap, o.mpNormalMap);
    swap(mpSecondTexture, o.mpSecondTexture);
    swap(mDetailMapBrightness, o.mDetailMapBrightness);
    swap(mDetailTextures, o.mDetailTextures);
    swap(mType, o.mType);
    swap(mAlphaMode, o.mAlphaMode);
    swap(mUnknown, o.mUnknown);
    swap(mbAlphaHDR, o.mbAlphaHDR);
    swap(mbEncrypted, o.mbEncrypted);
    swap(mWiiTextureFormat, o.mWiiTextureFormat);
    swap(mbEnablePreview, o.mbEnablePreview);
    swap(mbForcePreviewRebuild, o.mbForcePreviewRebuild);
}

void Q5Texture::Free() {
    if (mGLTexture) gGL.DeleteTextures(1, &mGLTexture);
    if (mGLBuffer) gGL.DeleteBuffers(1, &mGLBuffer);
    mGLTexture = mGLBuffer = 0;
    delete[] mpTplTextureData;
    delete[] mpJPEGTextureData;
    mpTplTextureData = mpJPEGTextureData = nullptr;
    delete mpNormalMap;
    delete mpSecondTexture;
    mpNormalMap = mpSecondTexture = nullptr;
    for (auto& entry : mDetailTextures) delete entry.second;
    mDetailTextures.clear();
    mbHasTextureData = false;
    mTextureDataFormats = Flags(0);
    mNumMipLevels = 0;
    mD3DFormat = 0;
    mWidth = mHeight = 0;
    mType = eTxTypeOrdinary;
    mbAlphaHDR = false;
}

void Q5Texture::BindTexture(bool create) {
    if (create && !mGLTexture) gGL.GenTextures(1, &mGLTexture);
    gGL.BindTexture(GL_TEXTURE_2D, mGLTexture);
}

void Q5Texture::UnbindTexture() { gGL.BindTexture(GL_TEXTURE_2D, 0); }

void Q5Texture::_UpdateParameters() {
    if (!mGLTexture) {
        mbHasTextureData = false;
        mTextureDataFormats.Clear(1);
        return;
    }
    unsigned int wrapU = mSamplerState.InternalGetSamplerState(Q5SamplerStateBlock::eSamplerWrapU);
    unsigned int wrapV = mSamplerState.InternalGetSamplerState(Q5SamplerStateBlock::eSamplerWrapV);
    const bool filtered = mSamplerState.InternalGetSamplerState(Q5SamplerStateBlock::eSamplerFiltered) != 0;
    mbIsMipMapped = mNumMipLevels > 1;
    if (wrapU == eTxWrap_Repeat && !IsPowerOfTwo(mWidth)) wrapU = eTxWrap_Clamp;
    if (wrapV == eTxWrap_Repeat && !IsPowerOfTwo(mHeight)) wrapV = eTxWrap_Clamp;
    // Codes outside the table clamp rather than index past it.
    const unsigned int glWrapU = wrapU < 3 ? kTextureWrapTable[wrapU] : GL_CLAMP_TO_EDGE;
    const unsigned int glWrapV = wrapV < 3 ? kTextureWrapTable[wrapV] : GL_CLAMP_TO_EDGE;
    const int minFilter = filtered ? (mNumMipLevels < 2 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : GL_NEAREST;
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int(glWrapU));
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int(glWrapV));
    mTextureDataFormats.Set(1);
    mbHasTextureData = true;
}

void Q5Texture::UpdateTexture(int x, int y, int width, int height, unsigned int format, unsigned int type,
                              void* pixels) {
    BindTexture();
    gGL.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, type, pixels);
}

void Q5Texture::SetFiltered(bool filtered) {
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, filtered ? 1 : 0);
    BindTexture();
    _UpdateParameters();
    UnbindTexture();
}

void Q5Texture::SetWrapU(Q5TextureWrap wrap) {
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, wrap);
    BindTexture();
    _UpdateParameters();
    UnbindTexture();
}

void Q5Texture::SetWrapV(Q5TextureWrap wrap) {
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, wrap);
    BindTexture();
    _UpdateParameters();
    UnbindTexture();
}

void Q5Texture::CreateTexture(int width, int height, bool alpha, bool mipmaps, bool) {
    Free();
    GLStorageScope scope;
    BindTexture(true);
    const unsigned int format = alpha ? GL_RGBA : GL_RGB;
    gGL.TexImage2D(GL_TEXTURE_2D, 0, int(format), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    uint32_t estimate = uint32_t(width) * uint32_t(height) * 4;
    unsigned int levels = 1;
    if (mipmaps) {
        int w = width >> 1, h = height >> 1;
        while (w > 0 || h > 0) {
            const int lw = w > 1 ? w : 1, lh = h > 1 ? h : 1;
            gGL.TexImage2D(GL_TEXTURE_2D, int(levels), int(format), lw, lh, 0, format, GL_UNSIGNED_BYTE, nullptr);
            estimate += uint32_t(lw) * uint32_t(lh) * 4;
            ++levels;
            w >>= 1;
            h >>= 1;
        }
    }
    SetEstimatedVramUsage(estimate);
    mNumMipLevels = levels;
    mType = eTxTypeOrdinary;
    mD3DFormat = int(format);
    mWidth = unsigned(width);
    mHeight = unsigned(height);
    _UpdateParameters();
    UnbindTexture();
}

void Q5Texture::CreateSolidTexture(const Color& c) {
    Free();
    GLStorageScope scope;
    unsigned char texels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = ToByte(c.r);
        texels[i * 4 + 1] = ToByte(c.g);
        texels[i * 4 + 2] = ToByte(c.b);
        texels[i * 4 + 3] = ToByte(c.a);
    }
    BindTexture(true);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    SetEstimatedVramUsage(16);
    mNumMipLevels = 1;
    mD3DFormat = GL_RGBA;
    mType = eTxTypeOrdinary;
    mWidth = mHeight = 4;
    _UpdateParameters();
    UnbindTexture();
}

void Q5Texture::CreateHorizontalGradientTexture(unsigned long width, unsigned long height, const Color& from,
                                                const Color& to, unsigned long shades) {
    Free();
    if (shades < 2) shades = 2;   // one shade would divide by zero
    GLStorageScope scope;
    const float n = float(shades - 1);
    const Color step{(to.r - from.r) / n, (to.g - from.g) / n, (to.b - from.b) / n, (to.a - from.a) / n};
    const unsigned long run = (width + shades - 1) / shades;
    std::vector<unsigned char> texels(width * height * 4);
    unsigned char* p = texels.data();
    for (unsigned long y = 0; y < height; ++y) {
        Color c = from;
        for (unsigned long x = 0; x < width; ++x) {
            *p++ = ToByte(c.r);
            *p++ = ToByte(c.g);
            *p++ = ToByte(c.b);
            *p++ = 255;
            if ((x + 1) % run == 0) {
                c.r += step.r;
                c.g += step.g;
                c.b += step.b;
            }
        }
    }
    BindTexture(true);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int(width), int(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texels.data());
    SetEstimatedVramUsage(uint32_t(width * height * 4));
    mNumMipLevels = 1;
    mD3DFormat = GL_RGBA;
    mType = eTxTypeOrdinary;
    mWidth = unsigned(width);
    mHeight = unsigned(height);
    _UpdateParameters();
    UnbindTexture();
}

void Q5Texture::CreateSmoothLightTexture() {
    Free();
    GLStorageScope scope;
    unsigned char texels[256 * 2];
    for (int i = 0; i < 256; ++i) texels[i] = texels[256 + i] = (unsigned char)i;
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, 0);
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, eTxWrap_Clamp);
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, eTxWrap_Clamp);
    BindTexture(true);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 256, 2, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels);
    SetEstimatedVramUsage(512);
    mNumMipLevels = 1;
    mD3DFormat = GL_LUMINANCE;
    mWidth = 256;
    mHeight = 2;
    _UpdateParameters();
    UnbindTexture();
}

bool Q5Texture::SetupBumpLookup(unsigned long width, unsigned long height) {
    if (mType == eTxTypeBumpLookup) return false;
    GLStorageScope scope;
    mType = eTxTypeBumpLookup;
    mWidth = unsigned(width);
    mHeight = unsigned(height);
    std::vector<unsigned char> texels(width * height * 4);
    unsigned char* p = texels.data();
    const float delta = float(M_PI / 2.0) / (float(width) * 1.15f);
    for (unsigned long y = 0; y < height; ++y) {
        float s = 0.0f;
        for (unsigned long x = 0; x < width; ++x) {
            const float a = s > 0.7853f ? s : 0.7853f;
            *p++ = 127;
            *p++ = (unsigned char)int((std::cos(a) + 1.0f) * 127.0f);
            *p++ = (unsigned char)int((std::sin(a) + 1.0f) * 127.0f);
            *p++ = 255;
            s += delta;
        }
    }
    BindTexture(true);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int(width), int(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texels.data());
    SetEstimatedVramUsage(uint32_t(width * height * 4));
    mNumMipLevels = 1;
    mD3DFormat = GL_RGBA;
    _UpdateParameters();
    UnbindTexture();
    return true;
}

void Q5Texture::CaptureBackBuffer() {
    Free();
    GLStorageScope scope;
    unsigned long w = 0, h = 0;
    std::vector<unsigned char> rgba;
    RenderDevice::CaptureBackBuffer(rgba, w, h);
    if (rgba.empty()) w = h = 0;
    // Top row first, alpha dropped.
    std::vector<unsigned char> rgb(w * h * 3);
    for (unsigned long y = 0; y < h; ++y) {
        const unsigned char* src = &rgba[y * w * 4];
        unsigned char* dst = &rgb[y * w * 3];
        for (unsigned long x = 0; x < w; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, 1);
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, eTxWrap_Clamp);
    mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, eTxWrap_Clamp);
    BindTexture(true);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, int(w), int(h), 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    SetEstimatedVramUsage(uint32_t(w * h * 3));
    mD3DFormat = kCapturedBackBufferFormat;
    mNumMipLevels = 1;
    mWidth = unsigned(w);
    mHeight = unsigned(h);
    _UpdateParameters();
    UnbindTexture();
}

bool Q5Texture::CreateFromDeviceDefaultRenderTarget() {
    Free();
    unsigned long w = 0, h = 0;
    RenderDevice::GetBackBufferResolution(w, h);
    mType = eTxTypeDeviceDefault;
    mNumMipLevels = 1;
    mWidth = unsigned(w);
    mHeight = unsigned(h);
    return true;
}

namespace {

MetaOpResult TextureSetObjectName(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    static_cast<Q5Texture*>(obj)->mName = *static_cast<const String*>(ud);
    return eMetaOp_Succeed;
}

// A texture has no length.
MetaOpResult TextureGetLength(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    *static_cast<float*>(ud) = -1.0f;
    return eMetaOp_Succeed;
}

MetaOpResult TextureAddToChoreInst(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

// The cache record counts the object as heap and the texture's estimate as video memory.
MetaOpResult TextureAddToCache(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* info = static_cast<HandleObjectInfo*>(ud);
    info->SetHeapUsage(unsigned(sizeof(Q5Texture)));
    info->SetVramUsage(static_cast<Q5Texture*>(obj)->GetEstimatedVramUsage());
    return eMetaOp_Succeed;
}

}  // namespace

// The texture-file reader installs the serialize operation and the members.
void Q5Texture::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "d3dtx";
    pDesc->mFlags |= 0x200000 | MetaFlag_NotSavable;
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &TextureSetObjectName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &TextureGetLength);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &TextureAddToChoreInst);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &TextureAddToCache);
    GetRenderServices().mTexture.mDescribeFileFormat(pDesc);
}
