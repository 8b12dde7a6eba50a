// qvsplash: draws a splash image as a PNG: a vertical two-colour gradient with
// a title centred on it, rasterised from a FreeType font (qvtexture then makes
// the texture file).
//   qvsplash FONT.ttf OUT.png TITLE [--size WxH] [--top RRGGBB] [--bottom RRGGBB]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platforms/Host/HostPNG.h"
#include "ToolIO.h"

namespace {

const char kUsage[] = "usage: qvsplash FONT.ttf OUT.png TITLE [--size WxH] [--top RRGGBB] [--bottom RRGGBB]\n";
int Usage() {
    return ToolUsage("qvsplash", kUsage);
}

bool ParseColour(const char* text, int rgb[3]) {
    if (std::strlen(text) != 6) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 16);
    if (*end) return false;
    rgb[0] = int(v >> 16) & 255;
    rgb[1] = int(v >> 8) & 255;
    rgb[2] = int(v) & 255;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvsplash", kUsage, {"--size", "--top", "--bottom"}); rc >= 0) return rc;
    if (argc < 4) return Usage();
    int w = 1024, h = 576;
    int top[3] = {16, 24, 64}, bottom[3] = {96, 24, 32};
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) return Usage();
        } else if (std::strcmp(argv[i], "--top") == 0 && i + 1 < argc) {
            if (!ParseColour(argv[++i], top)) return Usage();
        } else if (std::strcmp(argv[i], "--bottom") == 0 && i + 1 < argc) {
            if (!ParseColour(argv[++i], bottom)) return Usage();
        } else {
            return Usage();
        }
    }
    if (w < 16 || h < 16 || w > 4096 || h > 4096) return Usage();
    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            const float t = float(y) / float(h - 1);
            for (int c = 0; c < 3; ++c) p[c] = (unsigned char)std::lround(top[c] + (bottom[c] - top[c]) * t);
            p[3] = 255;
        }

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(h / 6))) {
        std::fprintf(stderr, "qvsplash: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    const char* title = argv[3];
    int width = 0;
    for (const char* c = title; *c; ++c)
        if (!FT_Load_Char(face, FT_ULong((unsigned char)*c), FT_LOAD_DEFAULT)) width += int(face->glyph->advance.x >> 6);
    int penX = (w - width) / 2;
    const int baseline = h / 2 + int(face->size->metrics.ascender >> 6) / 2;
    for (const char* c = title; *c; ++c) {
        if (FT_Load_Char(face, FT_ULong((unsigned char)*c), FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned col = 0; col < slot->bitmap.width; ++col) {
                const int x = penX + slot->bitmap_left + int(col), y = baseline - slot->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const int a = slot->bitmap.buffer[row * unsigned(slot->bitmap.pitch) + col];
                unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
                for (int k = 0; k < 3; ++k) p[k] = (unsigned char)((p[k] * (255 - a) + 255 * a) / 255);
            }
        penX += int(slot->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const bool written = HostPNG_Write(String(ToolTempPath(argv[2]).c_str()), w, h, rgba.data());
    return ToolCommit("qvsplash", argv[2], written) ? 0 : 1;
}
