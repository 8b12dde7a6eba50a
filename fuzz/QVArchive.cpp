// Fuzz target: an engine archive parsed from arbitrary bytes, then every
// member read through the chunk cache and job queue.
#include "FileSystem/QVArchive.h"
#include "Foundation/ConsoleBase.h"
#include "FuzzMemoryDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    FileSysBase fileSys;
    FuzzMemoryDirectory* dir = new FuzzMemoryDirectory("fuzz.qvarch", data, size);
    fileSys.AddDirectory(dir, true);
    {
        QVArchive archive;
        archive.InitAchive("/fuzz/fuzz.qvarch");
        std::vector<String> names;
        for (const auto& [name, info] : archive.GetFiles()) names.push_back(name);
        for (const String& name : names) {
            if (FileInterface* f = archive.OpenFile(name, eFileMode_Read)) {
                FuzzReadAll(f);
                archive.CloseFile(f);
            }
        }
        QVArchive::Shutdown();
    }
    delete dir;
    return 0;
}
