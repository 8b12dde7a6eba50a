// Builds every effect binary this device can ask for from the authored GLSL
// sources, with the engine's own meta-stream writer, checking on a headless
// ES 2.0 context that each one compiles, links and validates, and packs them
// into one engine archive.
//   q5fxb_pack SHADER_FOLDER ARCHIVE.qvarch
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ArchiveWrite.h"
#include "Effects/Q5CgEffect_GL.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectParameters.h"
#include "Effects/Q5EffectsManager.h"
#include "FileSystem/FileMemory.h"
#include "FileSystem/QVArchiveBuilder.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/GL/GLApi.h"
#include "Services/ConnectServices.h"
#include "Shell/EAGLView.h"
#include "Render/Q5RenderStateBlock.h"
#include "ToolIO.h"

static const char kUsage[] = "usage: q5fxb_pack SHADER_FOLDER ARCHIVE.qvarch\n";

namespace fs = std::filesystem;

static bool ReadText(const fs::path& path, String& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out = String(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return true;
}

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "q5fxb_pack", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("q5fxb_pack", kUsage);
    const fs::path shaders = fs::absolute(argv[1]);
    const fs::path out = fs::absolute(argv[2]);
    ConsoleBase::Get().SetEchoToStdErr(true);
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = config.mHeight = 16;
    ConnectViewServices();
    std::unique_ptr<EAGLView> view(EAGLView::initWithConfig(config));
    if (!view) {
        std::fprintf(stderr, "q5fxb_pack: no OpenGL ES 2.0 context\n");
        return 1;
    }
    gGL.Load(true);
    MetaStream::Initialize();
    Q5RenderStateBlock::Initialize();
    Q5EffectsManager::FillTables();
    Q5EffectParameters::Initialize();
    Q5EffectsManager::_CalculateStateCrc();

    String common;
    if (!ReadText(shaders / "Common.glsl", common)) {
        std::fprintf(stderr, "q5fxb_pack: cannot read %s\n", (shaders / "Common.glsl").c_str());
        return 1;
    }
    QVArchiveBuilder::Options options;
    QVArchiveBuilder builder(options);
    int failures = 0, count = 0;
    for (const Q5EffectRequest& r : Q5EffectEnumerator::EnumerateReachable()) {
        String text;
        const fs::path source = shaders / Q5EffectEnumerator::SourceFileName(r.mType).c_str();
        if (!ReadText(source, text)) {
            std::fprintf(stderr, "q5fxb_pack: cannot read %s\n", source.c_str());
            return 1;
        }
        std::unique_ptr<Q5EffectBinary> binary(Q5EffectEnumerator::MakeBinary(
            r, Q5EffectEnumerator::ComposeSource(r, true, common, text),
            Q5EffectEnumerator::ComposeSource(r, false, common, text)));
        FileMemory memory;
        FileMemory* file = &memory;
        file->Open(r.mName, eFileMode_Write | eFileMode_Read, 0);
        Ptr<FileInterface> keep(file);
        MetaStream stream;
        bool ok = stream.Open(keep, MetaStream::eMetaStream_Write) && PerformMetaSerialize(&stream, binary.get());
        ok = stream.Close() && ok;
        Q5Effect* effect = binary->GetEffect();
        if (!ok || !effect || !effect->ValidateTechnique(0)) {
            std::fprintf(stderr, "q5fxb_pack: %s does not build\n", r.mName.c_str());
            ++failures;
            continue;
        }
        std::string bytes(size_t(file->FileSize()), '\0');
        file->Seek(0, eSeek_Begin);
        file->Read(bytes.data(), int(bytes.size()));
        builder.AddFile(r.mName, bytes.data(), int(bytes.size()));
        ++count;
    }
    if (failures) {
        std::fprintf(stderr, "q5fxb_pack: %d effects failed\n", failures);
        return 1;
    }
    if (!WriteArchive(builder, out, "q5fxb_pack")) return 1;
    std::printf("q5fxb_pack: %d effects in %s\n", count, out.c_str());
    return 0;
}
