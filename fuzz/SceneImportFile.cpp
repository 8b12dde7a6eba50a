// Fuzzes the importer of 3D files: the input is a file Assimp reads from
// memory (the first byte picks the kind: binary glTF, glTF, OBJ or Collada),
// converted into the engine's mesh, skeleton, animations and textures and
// composed as streams. Any input must convert or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tools/SceneImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (SceneImport::Initialize(), true);
    (void)initialized;
    if (size < 1) return 0;
    static const char* const kKinds[] = {"glb", "gltf", "obj", "dae"};
    const char* kind = kKinds[data[0] % 4];
    Assimp::Importer importer;
    SceneImport::KeepOwnFormats(importer);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, SceneImport::kMaxBonesPerVertex);
    const aiScene* raw = importer.ReadFileFromMemory(data + 1, size - 1, 0, kind);
    SceneImport::Output out;
    SceneImport::Options options;
    options.name = "fuzz";
    options.compressed = data[0] & 0x10;
    options.gpuPalettes = data[0] & 0x20;
    if (!SceneImport::Convert(importer, raw, std::string("fuzz.") + kind, options, out)) return 0;
    StreamBytes bytes;
    ToolComposeStream("fuzz.d3dmesh", [&](MetaStream& s) {
        MeshWriter::Write(s, out.mesh);
        return true;
    }, bytes);
    for (SceneImport::Output::Clip& c : out.animations)
        ToolComposeStream(c.file, [&](MetaStream& s) {
            return c.compressed ? SceneImport::WriteCompressed(s, *c.animation)
                                : PerformMetaSerialize(&s, c.animation.get());
        }, bytes);
    return 0;
}
