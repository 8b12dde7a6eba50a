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
#include "Render/RenderServices.h"
#include "TextureWriter.h"
#include "ToolMetaIO.h"

namespace {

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
    GetRenderServices().mTexture.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;   // the phone layer's reader
    const TextureWriter::Format* format = &TextureWriter::kFormats[0];
    bool mipmaps = false, clamp = false, nearest = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mipmaps") == 0) mipmaps = true;
        else if (std::strcmp(argv[i], "--clamp") == 0) clamp = true;
        else if (std::strcmp(argv[i], "--nearest") == 0) nearest = true;
        else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            format = TextureWriter::FindFormat(argv[i + 1]);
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
    Thread::InitMainThread();
    Q5SamplerStateBlock::Initialize();
    TextureWriter::Texture tex;
    tex.name = LeafName(argv[2]).c_str();
    tex.importName = LeafName(argv[1]).c_str();
    tex.width = w;
    tex.height = h;
    tex.rgba = std::move(rgba);
    tex.format = format;
    tex.mipmaps = mipmaps;
    tex.clampU = tex.clampV = clamp;
    tex.nearest = nearest;

    const bool ok = ToolWriteStream("qvtexture", argv[2], [&](MetaStream& out) { return TextureWriter::Write(out, tex); });
    return ok ? 0 : 1;
}
