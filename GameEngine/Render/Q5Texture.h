// The texture resource: a GL texture with its sampler state and format data,
// loaded from texture files or made procedurally (solid colours, gradients,
// ramps, lookup tables, back-buffer captures).
//
// A file reader fills the members, then uploads through the entry points below:
// generate and bind (BindTexture with create), _UpdateParameters, glTexImage2D or
// UpdateTexture per level, then SetEstimatedVramUsage; GLStorageScope marks the upload.
#pragma once

#include <cstdint>
#include <map>

#include "Foundation/BinaryBuffer.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Game/ToolProps.h"
#include "ObjectModel/Flags.h"
#include "Render/Q5RenderResource.h"
#include "Render/Q5SamplerStateBlock.h"

class Color;
class MetaClassDescription;

class Q5Texture : public Q5RenderResource {
public:
    enum { eTxTypeOrdinary = 0, eTxTypeBumpLookup = 3, eTxTypeDeviceDefault = 4 };
    enum { eTxAlphaUnkown = -1, eTxNoAlpha = 0, eTxAlphaTest = 1, eTxAlphaBlend = 2 };
    enum { eTxWiiFormatDefault = 0, eTxWiiFormatAlphaOnly = 1, eTxWiiFormatRGBA24 = 2 };
    // The format of a captured back buffer.
    enum { kCapturedBackBufferFormat = 20 };

    static const unsigned int kTextureWrapTable[3];

    // Marks the stretch in which GL creates storage (the main heap's external-allocation flag).
    class GLStorageScope {
    public:
        GLStorageScope();
        ~GLStorageScope();
        GLStorageScope(const GLStorageScope&) = delete;
        GLStorageScope& operator=(const GLStorageScope&) = delete;

    private:
        unsigned char mPrevious;
    };

    Q5Texture();
    ~Q5Texture() override;
    // A texture moves (its GL names, buffers, companions and video-memory
    // estimate go with it; the source is left as a new texture would be, in
    // the assignment with the target's old contents), so an array can hold
    // textures by value. It is never copied: two copies would delete the same GL names.
    Q5Texture(Q5Texture&& other) noexcept;
    Q5Texture& operator=(Q5Texture&& other) noexcept;

    // Deletes the GL objects, data buffers and owned companions; zeroes the format.
    void Free();

    // Binds the texture on GL_TEXTURE_2D, generating the GL name first when asked and none exists.
    void BindTexture(bool create = false);
    static void UnbindTexture();
    // Filters and wraps from the sampler block; the texture must be bound.
    void _UpdateParameters();
    // Replaces a rectangle of level 0; leaves the texture bound.
    void UpdateTexture(int x, int y, int width, int height, unsigned int format, unsigned int type, void* pixels);

    void SetFiltered(bool filtered);
    void SetWrapU(Q5TextureWrap wrap);
    void SetWrapV(Q5TextureWrap wrap);

    // Creators; each starts with Free.
    void CreateTexture(int width, int height, bool alpha, bool mipmaps, bool unused = false);
    void CreateSolidTexture(const Color& color);
    void CreateHorizontalGradientTexture(unsigned long width, unsigned long height, const Color& from,
                                         const Color& to, unsigned long shades);
    void CreateSmoothLightTexture();
    bool SetupBumpLookup(unsigned long width, unsigned long height);
    void CaptureBackBuffer();
    bool CreateFromDeviceDefaultRenderTarget();

    Q5Texture* GetAsNormalMap(float) const { return mpNormalMap; }
    void PrepareLightmapAlphaHDR() {}

    unsigned int GetGLTexture() const { return mGLTexture; }
    unsigned int GetWidth() const { return mWidth; }
    unsigned int GetHeight() const { return mHeight; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    // The file's members and its reader (the platform's texture reader, in the
    // phone layer above; ConnectServices hands it in as mDescribeFileFormat).
    static void DescribeFileFormat(MetaClassDescription* pDesc);
    struct Services {
        Service<void(MetaClassDescription* pDesc)> mDescribeFileFormat;
    };

private:
    void Swap(Q5Texture& other) noexcept;

public:

    unsigned int        mGLTexture = 0;
    unsigned int        mGLBuffer = 0;
    Q5SamplerStateBlock mSamplerState;
    String              mName;
    String              mImportName;
    ToolProps           mToolProps;
    bool                mbHasTextureData = false;
    bool                mbIsMipMapped = true;
    bool                mbEmbedMipMaps = false;
    unsigned int        mNumMipLevels = 0;
    int                 mD3DFormat = 0;
    unsigned int        mWidth = 0;
    unsigned int        mHeight = 0;
    unsigned int        mFileWidth = 0;     // as read from the members, before the pixel data
    unsigned int        mFileHeight = 0;
    unsigned int        mWiiForceWidth = 0;
    unsigned int        mWiiForceHeight = 0;
    bool                mbWiiForceUncompressed = false;
    Flags               mTextureDataFormats{1};
    unsigned long       mNormalMapFmt = 0;   // 32 bits in the files
    int                 mTplTexutreDataSize = 0;
    unsigned char*      mpTplTextureData = nullptr;
    int                 mTplAlphaDataSize = 0;
    int                 mJPEGTextureDataSize = 0;
    unsigned char*      mpJPEGTextureData = nullptr;
    BinaryBuffer        mDataHolder[2];
    Q5Texture*          mpNormalMap = nullptr;
    Q5Texture*          mpSecondTexture = nullptr;
    float               mDetailMapBrightness = 0.0f;
    std::map<float, Q5Texture*> mDetailTextures;
    int                 mType = eTxTypeOrdinary;
    int                 mAlphaMode = eTxAlphaUnkown;
    int                 mUnknown = -1;
    bool                mbAlphaHDR = false;
    bool                mbEncrypted = false;
    int                 mWiiTextureFormat = eTxWiiFormatDefault;
    bool                mbEnablePreview = false;
    bool                mbForcePreviewRebuild = false;
};
