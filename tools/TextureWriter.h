// Writer of texture files ("*.d3dtx") from 8-bit RGBA pixels, in a 16-bit
// format: the members by the texture's own walk, then a PVR version-2
// payload (52-byte header, levels largest first), each mip level averaged
// from the one before.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"

namespace TextureWriter {

struct Format {
    const char* name;
    uint32_t code, alphaMask;
    uint16_t (*pack)(const unsigned char*);
};

inline const Format kFormats[] = {
    {"565", 0x13, 0, [](const unsigned char* p) {
         return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
     }},
    {"4444", 0x10, 0x000F, [](const unsigned char* p) {
         return uint16_t((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | (p[3] >> 4));
     }},
    {"5551", 0x11, 0x0001, [](const unsigned char* p) {
         return uint16_t((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | (p[3] >> 7));
     }},
};

inline const Format* FindFormat(const char* name) {
    for (const Format& f : kFormats)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

// The next level: each pixel the mean of the (up to) 2 x 2 it covers.
inline std::vector<unsigned char> Halve(const std::vector<unsigned char>& src, int w, int h, int& nw, int& nh) {
    nw = std::max(1, w / 2);
    nh = std::max(1, h / 2);
    std::vector<unsigned char> out(size_t(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
                        sum += src[(size_t(sy) * w + sx) * 4 + c];
                        ++n;
                    }
                out[(size_t(y) * nw + x) * 4 + c] = (unsigned char)((sum + n / 2) / n);
            }
    return out;
}

inline void Append16(std::vector<uint8_t>& out, const std::vector<unsigned char>& rgba, const Format& f) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const uint16_t v = f.pack(&rgba[i]);
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
}

struct Texture {
    std::string name, importName;   // the resource's name and the picture it came from
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;   // rows top first
    const Format* format = &kFormats[0];
    bool mipmaps = false, clampU = false, clampV = false, nearest = false;
};

// The texture into an open stream. Q5SamplerStateBlock::Initialize must have run.
inline bool Write(MetaStream& out, const Texture& t) {
    std::vector<uint8_t> levels;
    uint32_t count = 0;
    std::vector<unsigned char> rgba = t.rgba;
    for (int lw = t.width, lh = t.height;; ++count) {
        Append16(levels, rgba, *t.format);
        if (!t.mipmaps || (lw == 1 && lh == 1)) break;
        int nw, nh;
        rgba = Halve(rgba, lw, lh, nw, nh);
        lw = nw;
        lh = nh;
    }
    const uint32_t header[13] = {52, uint32_t(t.height), uint32_t(t.width), count, t.format->code,
                                 uint32_t(levels.size()), 16, 0, 0, 0, t.format->alphaMask, 0x21525650u, 1};
    std::vector<uint8_t> pvr(52 + levels.size());
    std::memcpy(pvr.data(), header, 52);
    std::memcpy(pvr.data() + 52, levels.data(), levels.size());

    Q5Texture tex;
    tex.mName = String(t.name.c_str());
    tex.mImportName = String(t.importName.c_str());
    tex.mNumMipLevels = count + 1;
    tex.mbIsMipMapped = count > 0;
    tex.mWidth = unsigned(t.width);
    tex.mHeight = unsigned(t.height);
    tex.mTextureDataFormats = Flags(0x400);
    tex.mAlphaMode = t.format->alphaMask ? Q5Texture::eTxAlphaBlend : Q5Texture::eTxNoAlpha;
    if (t.clampU) tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, eTxWrap_Clamp);
    if (t.clampV) tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, eTxWrap_Clamp);
    if (t.nearest) tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, 0);
    if (!PerformMetaSerialize(&out, &tex)) return false;
    // The members are written by the texture's own walk; the data block follows.
    uint32_t n = uint32_t(pvr.size());
    out.serialize_uint32(n);
    out.serialize_bytes(pvr.data(), int(pvr.size()));
    return true;
}

}  // namespace TextureWriter
