// qvtexture: writes a texture file ("*.d3dtx") from a PNG, in a 16-bit format.
//   qvtexture IN.png OUT.d3dtx [--format 565|4444|5551] [--mipmaps] [--clamp] [--nearest]
// The pixel data is a PVR version-2 payload (52-byte header, levels largest
// first); --mipmaps adds every level down to 1 x 1, each averaged from the last.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/Host/HostPNG.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "ToolMetaIO.h"

namespace {

struct Format {
    const char* name;
    uint32_t code, alphaMask;
    uint16_t (*pack)(const unsigned char*);
};

const Format kFormats[] = {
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

// The next level: each pixel the mean of the (up to) 2 x 2 it covers.
std::vector<unsigned char> Halve(const std::vector<unsigned char>& src, int w, int h, int& nw, int& nh) {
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

void Append16(std::vector<uint8_t>& out, const std::vector<unsigned char>& rgba, const Format& f) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const uint16_t v = f.pack(&rgba[i]);
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
}

String LeafName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return String(slash ? slash + 1 : path);
}

const char kUsage[] = "usage: qvtexture IN.png OUT.d3dtx [--format 565|4444|5551] [--mipmaps] [--clamp] [--nearest]\n";
int Usage() {
    return ToolUsage("qvtexture", kUsage);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvtexture", kUsage, {"--format", "--mipmaps", "--clamp", "--nearest"});
        rc >= 0)
        return rc;
    if (argc < 3) return Usage();
    Q5Texture::sServices.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;   // the phone layer's reader
    const Format* format = &kFormats[0];
    bool mipmaps = false, clamp = false, nearest = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mipmaps") == 0) mipmaps = true;
        else if (std::strcmp(argv[i], "--clamp") == 0) clamp = true;
        else if (std::strcmp(argv[i], "--nearest") == 0) nearest = true;
        else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            format = nullptr;
            for (const Format& f : kFormats)
                if (std::strcmp(f.name, argv[i + 1]) == 0) format = &f;
            if (!format) return Usage();
            ++i;
        } else {
            return Usage();
        }
    }
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    if (!HostPNG_Read(String(argv[1]), w, h, rgba) || w <= 0 || h <= 0) {
        std::fprintf(stderr, "qvtexture: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> levels;
    uint32_t count = 0;
    for (int lw = w, lh = h;; ++count) {
        Append16(levels, rgba, *format);
        if (!mipmaps || (lw == 1 && lh == 1)) break;
        int nw, nh;
        rgba = Halve(rgba, lw, lh, nw, nh);
        lw = nw;
        lh = nh;
    }
    const uint32_t header[13] = {52, uint32_t(h), uint32_t(w), count, format->code, uint32_t(levels.size()), 16,
                                 0, 0, 0, format->alphaMask, 0x21525650u, 1};
    std::vector<uint8_t> pvr(52 + levels.size());
    std::memcpy(pvr.data(), header, 52);
    std::memcpy(pvr.data() + 52, levels.data(), levels.size());

    Thread::InitMainThread();
    Q5SamplerStateBlock::Initialize();
    Q5Texture tex;
    tex.mName = LeafName(argv[2]);
    tex.mImportName = LeafName(argv[1]);
    tex.mNumMipLevels = count + 1;
    tex.mbIsMipMapped = count > 0;
    tex.mWidth = unsigned(w);
    tex.mHeight = unsigned(h);
    tex.mTextureDataFormats = Flags(0x400);
    tex.mAlphaMode = format->alphaMask ? Q5Texture::eTxAlphaBlend : Q5Texture::eTxNoAlpha;
    if (clamp) {
        tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, eTxWrap_Clamp);
        tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, eTxWrap_Clamp);
    }
    if (nearest) tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, 0);

    const bool ok = ToolWriteStream("qvtexture", argv[2], [&](MetaStream& out) {
        if (!PerformMetaSerialize(&out, &tex)) return false;
        // The members are written by the texture's own walk; the data block follows.
        uint32_t n = uint32_t(pvr.size());
        out.serialize_uint32(n);
        out.serialize_bytes(pvr.data(), int(pvr.size()));
        return true;
    });
    return ok ? 0 : 1;
}
