// Packs a folder tree into a version-8 engine archive with the engine's own
// writer. Members are the tree's files under their lower-cased bare names.
//   qvarch_pack [-m 1|2] [-e] [-c chunkKB] FOLDER ARCHIVE.qvarch
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ArchiveWrite.h"
#include "FileSystem/QVArchiveBuilder.h"
#include "Foundation/ConsoleBase.h"
#include "ToolIO.h"

namespace fs = std::filesystem;

static const char kUsage[] = "usage: qvarch_pack [-m 1|2] [-e] [-c chunkKB] FOLDER ARCHIVE.qvarch\n";

static int Usage() { return ToolUsage("qvarch_pack", kUsage); }

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvarch_pack", kUsage, {"-e", "-m", "-c"}); rc >= 0) return rc;
    QVArchiveBuilder::Options options;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (!std::strcmp(argv[arg], "-e")) options.mbEnciphered = true;
        else if (!std::strcmp(argv[arg], "-m") && arg + 1 < argc) options.mMode = std::atoi(argv[++arg]);
        else if (!std::strcmp(argv[arg], "-c") && arg + 1 < argc) options.mChunkSizeKB = std::atoi(argv[++arg]);
        else return Usage();
    }
    if (argc - arg != 2 || (options.mMode != 1 && options.mMode != 2) || options.mChunkSizeKB < 1 ||
        options.mChunkSizeKB > 1024)
        return Usage();
    const fs::path folder = fs::absolute(argv[arg]);
    const fs::path out = fs::absolute(argv[arg + 1]);

    std::vector<fs::path> files;
    QVArchiveBuilder builder(options);
    std::error_code err;
    for (const auto& entry : fs::recursive_directory_iterator(folder, err)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
        else if (entry.is_directory()) builder.AddDirectoryName(fs::relative(entry.path(), folder).generic_string() + "/");
    }
    if (err) {
        std::fprintf(stderr, "qvarch_pack: cannot read %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        builder.AddFile(file.filename().string(), bytes.data(), (int)bytes.size());
    }

    ConsoleBase::Get().SetEchoToStdErr(true);
    return WriteArchive(builder, out, "qvarch_pack") ? 0 : 1;
}
