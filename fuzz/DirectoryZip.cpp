// Fuzz target: a zip directory read from arbitrary bytes, then every member
// opened, read and sought through minizip and the engine's file callbacks.
#include "FileSystem/DirectoryZip.h"
#include "Foundation/ConsoleBase.h"
#include "FuzzMemoryDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    FileSysBase fileSys;
    FuzzMemoryDirectory* dir = new FuzzMemoryDirectory("fuzz.zip", data, size);
    fileSys.AddDirectory(dir, true);
    {
        DirectoryZip zip;
        zip.InitZip("fuzz.zip");
        std::vector<String> names;
        for (const auto& [name, info] : zip.GetMembers()) names.push_back(name);
        for (const String& name : names) {
            if (FileInterface* f = zip.OpenFile(name, eFileMode_Read)) {
                FuzzReadAll(f);
                zip.CloseFile(f);
            }
        }
    }
    delete dir;
    return 0;
}
