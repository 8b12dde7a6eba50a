// The texture file reader: the members, then the data blocks their flags
// announce, among them a PVR version-2 payload. The 16-bit formats go to GL as
// they are; PVRTC, which the GL drivers here cannot sample, is decoded to RGBA.
// Every size from the file is checked against the bytes actually present.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/JobManager_Async.h"
#include "Foundation/TempBuffer.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Game/Platform.h"
#include "Platforms/GL/GLApi.h"
#include "Platforms/GL/PVRTCDecoder.h"
#include "Render/Q5Texture.h"

namespace {

constexpr uint32_t kHasTplData = 0x2, kHasPVRData = 0x400, kHasSecondTexture = 0x8,
                   kHasNormalMap = 0x20, kHasDetailMap = 0x10;

// A nested texture inside a nested texture is as deep as files go.
constexpr int kMaxNesting = 2;
int gNesting = 0;

constexpr uint32_t kPVRHeaderSize = 52;
enum PVRFormat { ePVRTC2 = 0x0C, ePVRTC4 = 0x0D, eRGBA4444 = 0x10, eRGBA5551 = 0x11, eRGB565 = 0x13 };

uint32_t Word(const uint8_t* p, int offset) {
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

bool Fail(MetaStream& s, const char* what) {
    ConsoleMessage(0) << "Q5Texture::MetaOperation_Serialize: " << s.GetName() << ": " << what << "\n";
    return false;
}

// Bytes that are read and dropped.
bool Skip(MetaStream& s, int64_t n, const char* what) {
    if (n < 0 || n > s.GetBytesRemaining()) return Fail(s, what);
    s.Advance(int(n));
    return true;
}

// The levels present in the payload, largest first; false for a header that
// claims more than the payload holds.
bool UploadPVR(Q5Texture& tex, MetaStream& s, const uint8_t* pvr, uint32_t size) {
    if (size < kPVRHeaderSize) return Fail(s, "the PVR header is cut short");
    const uint32_t height = Word(pvr, 4), width = Word(pvr, 8), mipCount = Word(pvr, 12);
    const uint32_t format = Word(pvr, 16) & 0xFF, dataSize = Word(pvr, 20), alphaMask = Word(pvr, 40);
    if (dataSize > size - kPVRHeaderSize) return Fail(s, "the PVR data size is larger than its payload");
    if (width == 0 || height == 0 || width > 32768 || height > 32768) return Fail(s, "the PVR size is unusable");
    const bool pvrtc = format == ePVRTC2 || format == ePVRTC4;
    const bool twoBpp = format == ePVRTC2;
    unsigned glFormat = 0, glType = GL_UNSIGNED_BYTE;
    switch (format) {
    case ePVRTC2: tex.mD3DFormat = alphaMask ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG; break;
    case ePVRTC4: tex.mD3DFormat = alphaMask ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG; break;
    case eRGBA4444: tex.mD3DFormat = glFormat = GL_RGBA; glType = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case eRGBA5551: tex.mD3DFormat = glFormat = GL_RGBA; glType = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case eRGB565: tex.mD3DFormat = glFormat = GL_RGB; glType = GL_UNSIGNED_SHORT_5_6_5; break;
    default: tex.mD3DFormat = 0; break;   // GL refuses the upload; the texture stays unusable
    }
    if (pvrtc && ((width & (width - 1)) || (height & (height - 1))))
        return Fail(s, "PVRTC sides must be powers of two");
    tex.mWidth = width;
    tex.mHeight = height;
    tex.mNumMipLevels = mipCount + 1;

    Q5Texture::GLStorageScope scope;
    tex.BindTexture(true);
    tex._UpdateParameters();
    const uint8_t* data = pvr + kPVRHeaderSize;
    std::vector<uint8_t> rgba;
    unsigned w = width, h = height, levels = 0;
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, pvrtc ? 4 : 2);
    // Large levels decode on the platform's job queue, when there is one (set on every
    // read, so a queue gone with the platform is never used).
    if (pvrtc)
        PVRTCDecoder::SetJobManager(
            Platform::smInstance ? dynamic_cast<JobManager_Async*>(Platform::smInstance->GetJobManager()) : nullptr);
    // The levels present in full, in order (a level cut short is not uploaded).
    struct Present {
        uint32_t offset, bytes;
        unsigned w, h;
        size_t rgbaAt;
    };
    std::vector<Present> present;
    size_t rgbaBytes = 0;
    for (uint32_t used = 0; used < dataSize && present.size() <= mipCount;) {
        const uint64_t bytes = pvrtc ? PVRTCDecoder::LevelSize(w, h, twoBpp) : uint64_t(w) * h * 2;
        if (bytes > dataSize - used) break;
        present.push_back({used, uint32_t(bytes), w, h, rgbaBytes});
        if (pvrtc) rgbaBytes += size_t(w) * h * 4;
        used += uint32_t(bytes);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    if (pvrtc) {
        // The whole chain at once, so the workers go from level to level.
        rgba.resize(rgbaBytes);
        std::vector<PVRTCDecoder::LevelData> chain;
        for (const Present& p : present) chain.push_back({data + p.offset, p.bytes, p.w, p.h, rgba.data() + p.rgbaAt});
        PVRTCDecoder::DecodeLevels(chain.data(), chain.size(), twoBpp, alphaMask != 0);
    }
    for (const Present& p : present) {
        if (pvrtc)
            gGL.TexImage2D(GL_TEXTURE_2D, int(levels), GL_RGBA, int(p.w), int(p.h), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           rgba.data() + p.rgbaAt);
        else
            gGL.TexImage2D(GL_TEXTURE_2D, int(levels), int(glFormat), int(p.w), int(p.h), 0, glFormat, glType,
                           data + p.offset);
        ++levels;
    }
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Only the uploaded levels count, and GL may sample no others: any chain
    // that stops above 1 x 1 (even one whose header says so) is incomplete
    // (black) unless the maximum level says where it ends.
    tex.mNumMipLevels = std::max(1u, levels);
    const char* version = reinterpret_cast<const char*>(gGL.GetString(GL_VERSION));
    const bool es3 = version && std::strstr(version, "OpenGL ES 3");
    if (es3 || GLHasExtension("GL_APPLE_texture_max_level")) {
        gGL.TexParameteri(GL_TEXTURE_2D, 0x813D /* GL_TEXTURE_MAX_LEVEL */, int(tex.mNumMipLevels) - 1);
    } else {
        unsigned whole = 1;
        for (unsigned side = std::max(width, height); side > 1; side /= 2) ++whole;
        if (tex.mNumMipLevels < whole) tex.mNumMipLevels = 1;   // no way to cap the chain: level 0 only
    }
    tex._UpdateParameters();
    Q5Texture::UnbindTexture();
    tex.SetEstimatedVramUsage(dataSize);
    return true;
}

bool ReadPVRBlock(Q5Texture& tex, MetaStream& s) {
    uint32_t n = 0;
    s.serialize_uint32(n);
    if (s.GetErrorBits() || int64_t(n) > s.GetBytesRemaining()) return Fail(s, "the PVR payload is cut short");
    TempBuffer block{int(n)};
    if (!block.Get()) return Fail(s, "no memory for the PVR payload");
    s.serialize_bytes(block.Get(), int(n));
    if (s.GetErrorBits()) return Fail(s, "the PVR payload is cut short");
    return UploadPVR(tex, s, static_cast<const uint8_t*>(block.Get()), n);
}

Q5Texture* ReadNested(MetaStream& s) {
    if (gNesting >= kMaxNesting) {
        Fail(s, "textures are nested too deeply");
        return nullptr;
    }
    auto* tex = new Q5Texture();
    ++gNesting;
    const bool ok = PerformMetaSerialize(&s, tex);
    --gNesting;
    if (ok) return tex;
    delete tex;
    return nullptr;
}

MetaOpResult SerializeTexture(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pMember,
                              void* pUserData) {
    Q5Texture& tex = *static_cast<Q5Texture*>(pObj);
    MetaStream& s = *static_cast<MetaStream*>(pUserData);
    if (s.IsRead()) tex.Free();
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) != eMetaOp_Succeed ||
        (s.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt))
        return eMetaOp_Fail;
    // Textures are only written by tools. A texture holding its PVR payload
    // (font pages) writes it; otherwise the tool adds the data blocks itself.
    if (!s.IsRead()) {
        BinaryBuffer& pvr = tex.mDataHolder[0];
        if (tex.mTextureDataFormats.Test(kHasPVRData) && pvr.GetDataSize() > 0) {
            uint32_t n = uint32_t(pvr.GetDataSize());
            s.serialize_uint32(n);
            s.serialize_bytes(pvr.GetData(), int(n));
        }
        return eMetaOp_Succeed;
    }
    tex.mFileWidth = tex.mWidth;
    tex.mFileHeight = tex.mHeight;
    bool ok = true;
    if (tex.mbHasTextureData) {
        uint32_t n = 0;
        s.serialize_uint32(n);
        ok = Skip(s, n, "the D3D texture data is cut short");
        if (ok && n > 0)
            ConsoleMessage(0) << "WARNING! Texture " << tex.mName << " included D3D Texture data, wasted " << n
                              << " bytes\n";
    }
    if (ok && tex.mTextureDataFormats.Test(kHasTplData) && tex.mTplTexutreDataSize > 0)
        ok = Skip(s, tex.mTplTexutreDataSize, "the TPL data is cut short");
    if (ok && tex.mTextureDataFormats.Test(kHasPVRData)) ok = ReadPVRBlock(tex, s);
    if (ok && tex.mTextureDataFormats.Test(kHasSecondTexture)) ok = (tex.mpSecondTexture = ReadNested(s)) != nullptr;
    if (ok && tex.mTextureDataFormats.Test(kHasNormalMap)) ok = (tex.mpNormalMap = ReadNested(s)) != nullptr;
    if (ok && tex.mTextureDataFormats.Test(kHasDetailMap)) {
        const float key = tex.mDetailMapBrightness;
        Q5Texture* detail = ReadNested(s);
        ok = detail != nullptr;
        if (ok) tex.mDetailTextures[key] = detail;
    }
    // A refused file loads nothing.
    if (!ok) tex.Free();
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

}  // namespace

void Q5Texture::DescribeFileFormat(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SerializeTexture);
    META_MEMBER(pDesc, Q5Texture, mSamplerState);
    META_MEMBER(pDesc, Q5Texture, mName);
    META_MEMBER(pDesc, Q5Texture, mImportName);
    META_MEMBER_FLAGS(pDesc, Q5Texture, mToolProps, MetaMemberFlag_0x20);
    META_MEMBER(pDesc, Q5Texture, mbHasTextureData);
    META_MEMBER(pDesc, Q5Texture, mbIsMipMapped);
    META_MEMBER(pDesc, Q5Texture, mbEmbedMipMaps);
    META_MEMBER(pDesc, Q5Texture, mNumMipLevels);
    META_MEMBER_FLAGS(pDesc, Q5Texture, mD3DFormat, MetaMemberFlag_EnumIntType);
    META_MEMBER(pDesc, Q5Texture, mWidth);
    META_MEMBER(pDesc, Q5Texture, mHeight);
    META_MEMBER(pDesc, Q5Texture, mWiiForceWidth);
    META_MEMBER(pDesc, Q5Texture, mWiiForceHeight);
    META_MEMBER(pDesc, Q5Texture, mbWiiForceUncompressed);
    META_MEMBER(pDesc, Q5Texture, mType);
    META_MEMBER(pDesc, Q5Texture, mTextureDataFormats);
    META_MEMBER(pDesc, Q5Texture, mTplTexutreDataSize);
    META_MEMBER(pDesc, Q5Texture, mTplAlphaDataSize);
    META_MEMBER(pDesc, Q5Texture, mJPEGTextureDataSize);
    META_MEMBER_FLAGS(pDesc, Q5Texture, mAlphaMode, MetaMemberFlag_EnumIntType);
    META_MEMBER_FLAGS(pDesc, Q5Texture, mWiiTextureFormat, MetaMemberFlag_EnumIntType);
    META_MEMBER(pDesc, Q5Texture, mbAlphaHDR);
    META_MEMBER(pDesc, Q5Texture, mbEncrypted);
    META_MEMBER(pDesc, Q5Texture, mDetailMapBrightness);
    META_MEMBER(pDesc, Q5Texture, mNormalMapFmt);
    META_MEMBER_FLAGS(pDesc, Q5Texture, mbEnablePreview, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, Q5Texture, mbForcePreviewRebuild, MetaMemberFlag_NotSerialized);
}
