// qvfont: writes a bitmap font file ("*.font") from a TrueType (or any
// FreeType) font, one texture page of white glyphs with their coverage as alpha.
//   qvfont IN.ttf OUT.font [--size PIXELS] [--page SIDE]
// Bytes 32 to 126 and 160 to 255 get the glyph of the same code point; every
// glyph cell is its advance wide and the line tall, its lower edge the line's
// lower edge; glyph 0 is a copy of '?', the stand-in for bytes without a glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Font.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/RenderServices.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] = "usage: qvfont IN.ttf OUT.font [--size PIXELS] [--page SIDE]\n";
int Usage() {
    return ToolUsage("qvfont", kUsage);
}

String LeafName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return String(slash ? slash + 1 : path);
}

bool Drawn(int code) { return (code >= 32 && code <= 126) || (code >= 160 && code <= 255); }

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvfont", kUsage, {"--size", "--page"}); rc >= 0) return rc;
    if (argc < 3) return Usage();
    GetRenderServices().mTexture.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;   // the phone layer's reader
    int size = 32, side = 512;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) size = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) side = std::atoi(argv[++i]);
        else return Usage();
    }
    if (size < 4 || size > 256 || side < 16 || side > 4096 || (side & (side - 1))) return Usage();

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) || FT_Set_Pixel_Sizes(face, 0, size)) {
        std::fprintf(stderr, "qvfont: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    const int ascender = int(std::ceil(face->size->metrics.ascender / 64.0));
    const int descender = int(std::floor(face->size->metrics.descender / 64.0));   // negative
    const int lineHeight = ascender - descender;

    Thread::InitMainThread();
    Q5SamplerStateBlock::Initialize();
    Font font;
    font.mName = LeafName(argv[2]);
    font.mHeight = float(lineHeight);
    font.mGlyphInfo.Resize(256);
    for (int i = 0; i < 256; ++i) {
        Font::GlyphInfo g;
        g.mGlyph = {0.0f, 0.0f, 0.0f, 0.0f};
        font.mGlyphInfo.Push_Back(g);
    }

    // Shelf packing: cells left to right, rows top to bottom, 1 texel apart.
    std::vector<unsigned char> alpha(size_t(side) * side, 0);
    int penX = 1, penY = 1;
    bool full = false;
    auto place = [&](int code, int glyphIndex) {
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER)) return;
        const FT_GlyphSlot slot = face->glyph;
        const int advance = std::max(1, int(std::lround(slot->advance.x / 64.0)));
        if (penX + advance + 1 > side) {
            penX = 1;
            penY += lineHeight + 1;
        }
        if (penY + lineHeight + 1 > side) {
            full = true;
            return;
        }
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = penX + slot->bitmap_left + int(col);
                const int y = penY + (ascender - slot->bitmap_top) + int(row);
                if (x < penX || x >= penX + advance || y < penY || y >= penY + lineHeight) continue;
                alpha[size_t(y) * side + x] = bm.buffer[row * unsigned(bm.pitch) + col];
            }
        Font::GlyphInfo& g = font.mGlyphInfo[glyphIndex];
        g.mTexturePage = 0;
        g.mGlyph.left = float(penX) / float(side);
        g.mGlyph.right = float(penX + advance) / float(side);
        g.mGlyph.top = float(penY) / float(side);
        g.mGlyph.bottom = float(penY + lineHeight) / float(side);
        g.mWidth = float(advance);
        g.mHeight = float(lineHeight);
        penX += advance + 1;
    };
    place('?', 0);
    for (int code = 1; code < 256; ++code)
        if (Drawn(code)) place(code, code);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (full) {
        std::fprintf(stderr, "qvfont: the glyphs do not fit a %d x %d page\n", side, side);
        return 1;
    }

    // One level of RGBA 4444: white, the coverage as alpha, in a PVR version-2 payload.
    std::vector<uint8_t> pvr(52 + alpha.size() * 2);
    const uint32_t header[13] = {52, uint32_t(side), uint32_t(side), 0, 0x10, uint32_t(alpha.size() * 2), 16,
                                 0, 0, 0, 0x000F, 0x21525650u, 1};
    std::memcpy(pvr.data(), header, 52);
    for (size_t i = 0; i < alpha.size(); ++i) {
        const uint16_t v = uint16_t(0xFFF0u | (alpha[i] >> 4));
        pvr[52 + 2 * i] = uint8_t(v);
        pvr[53 + 2 * i] = uint8_t(v >> 8);
    }
    font.SetNumTexturePages(1);
    Q5Texture& page = *font.GetTexturePage(0);
    page.mName = font.mName + "_page0";
    page.mImportName = LeafName(argv[1]);
    page.mNumMipLevels = 1;
    page.mbIsMipMapped = false;
    page.mWidth = page.mHeight = unsigned(side);
    page.mTextureDataFormats = Flags(0x400);
    page.mAlphaMode = Q5Texture::eTxAlphaBlend;
    page.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, eTxWrap_Clamp);
    page.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, eTxWrap_Clamp);
    page.mDataHolder[0].SetData(int(pvr.size()), pvr.data());

    return ToolWriteMeta("qvfont", argv[2], font) ? 0 : 1;
}
