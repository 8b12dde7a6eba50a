// qvimport: the engine's resources from a 3D file (glTF 2.0 .gltf/.glb; OBJ,
// FBX, Collada and the other formats Assimp reads).
//   qvimport IN OUT_DIR [--name NAME] [--unit METRES] [--fps N] [--compressed] [--gpu-palettes] [--packed]
//            [--own-names] [--root-motion JOINT]
// Writes NAME.d3dmesh (one triangle set per material), NAME.skl when the file
// has joints or animations, NAME_CLIP.anm per animation and one
// NAME_MATERIAL.d3dtx per material (CLIP.anm and MATERIAL.d3dtx with
// --own-names: the names a game's chores and scripts use). NAME defaults to
// the file's own name, --unit to the file's unit (metres for glTF); --fps
// samples the animations at N keys a second instead of taking their keys as
// they are; --compressed writes the joints' keys as compressed keys (read
// straight into the animation's data block) instead of keyframed values;
// --gpu-palettes writes the GPU form of a skin (one bone a vertex, at most 18
// a triangle set, sets split to fit) instead of the CPU form; --packed writes
// the mesh's streams bit-packed; --root-motion makes JOINT's travel in each
// clip its agent's own (the speed a walk cycle moves its agent at) and leaves
// the joint in place. What is changed or left out is said on standard error,
// one line each; a file that cannot be imported whole is refused (exit code
// 1) and nothing is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SceneImport.h"
#include "ToolIO.h"

namespace {

const char kUsage[] =
    "usage: qvimport IN OUT_DIR [--name NAME] [--unit METRES] [--fps N] [--compressed] [--gpu-palettes] [--packed]\n"
    "                [--own-names] [--root-motion JOINT]\n";
int Usage() { return ToolUsage("qvimport", kUsage); }

bool Number(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end && *end == 0 && out > 0 && out < 1e6f;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvimport", kUsage, {"--name", "--unit", "--fps", "--compressed", "--gpu-palettes", "--packed", "--own-names", "--root-motion"}); rc >= 0)
        return rc;
    if (argc < 3) return Usage();
    SceneImport::Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--packed") options.packed = true;
        else if (arg == "--compressed") options.compressed = true;
        else if (arg == "--gpu-palettes") options.gpuPalettes = true;
        else if (arg == "--own-names") options.ownNames = true;
        else if (arg == "--root-motion" && more && argv[i + 1][0]) options.rootMotion = argv[++i];
        else if (arg == "--name" && more && argv[i + 1][0]) options.name = argv[++i];
        else if (arg == "--unit" && more && Number(argv[i + 1], options.unitScale)) ++i;
        else if (arg == "--fps" && more && Number(argv[i + 1], options.sampleRate)) ++i;
        else return Usage();
    }
    if (options.name.find('/') != std::string::npos) return Usage();
    SceneImport::Initialize();
    SceneImport::Output out;
    const bool ok = SceneImport::Read(argv[1], options, out);
    for (const std::string& note : out.notes) std::fprintf(stderr, "qvimport: %s: %s\n", argv[1], note.c_str());
    if (!ok) {
        std::fprintf(stderr, "qvimport: %s: %s; nothing is written\n", argv[1], out.error.c_str());
        return 1;
    }
    std::vector<std::string> written;
    if (!SceneImport::Write(out, argv[2], written)) return 1;
    for (const std::string& name : written) std::printf("qvimport: wrote %s/%s\n", argv[2], name.c_str());
    return 0;
}
