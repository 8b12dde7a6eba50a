// Fuzzes the font file reader. The first input byte picks the form: raw, the
// rest is the whole body after the stream header of a font file; else a font
// written by the engine with a few glyphs and one texture page (data-block
// flags from the second byte), with the rest of the input after its members,
// so the glyph table, the page count and the pages' own readers are reached at
// once. Any input must load or be refused cleanly; no GL context is needed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "FuzzStreamFile.h"
#include "FuzzTextureReaders.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5Texture.h"
#include "Render/Font.h"
#include "Render/Q5SamplerStateBlock.h"

namespace {

struct Body : FuzzStreamFile {
    Body() : FuzzStreamFile("fuzz.font") {}
};

std::vector<char> Written(Font& font) { return FuzzWriteObject(font, "fuzz.font"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartTextureReaders();
    if (size < 2) return 0;
    std::vector<char> bytes;
    if (data[0] & 0x80) {
        static const std::vector<char> kHeader = [] {
            Font empty;
            return FuzzStreamHeader("fuzz.font", Written(empty));
        }();
        bytes = kHeader;
        bytes.insert(bytes.end(), reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    } else {
        Font font;
        const int glyphs = data[0] & 0x0F;
        for (int i = 0; i < glyphs; ++i) {
            Font::GlyphInfo g;
            g.mGlyph = {0.0f, float(i), 0.0f, 1.0f};
            g.mWidth = float(i);
            font.mGlyphInfo.Push_Back(g);
        }
        font.SetNumTexturePages(1);
        font.GetTexturePage(0)->mTextureDataFormats = Flags((data[1] & 1 ? 0x400u : 0u) | (data[1] & 2 ? 0x8u : 0u));
        bytes = Written(font);
        // The input replaces what follows the first page's members: its data blocks and beyond.
        bytes.insert(bytes.end(), reinterpret_cast<const char*>(data) + 2, reinterpret_cast<const char*>(data) + size);
    }
    Body input;
    MetaStream in;
    if (!FuzzOpenForRead(in, input, bytes)) return 0;
    Font font;
    if (PerformMetaSerialize(&in, &font)) {
        for (int c = 0; c < 256; ++c) font.GetGlyphInfo(c);
    }
    return 0;
}
