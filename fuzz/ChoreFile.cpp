// Reads arbitrary bytes as a ".chore" file: any input must load or be refused
// cleanly; what loads is measured, searched, written and read back.
#include <cstddef>
#include <cstdint>

#include "Animation/Chore.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

static bool Read(FileMemory& file, Chore& chore) {
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    const bool ok = PerformMetaSerialize(&s, &chore);
    s.Close();
    return ok;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sReady = (ConsoleBase::Get().SetEchoToStdErr(false), Animation_RegisterTypes(),
                          AnimationValueTypes::RegisterAll(), true);
    (void)sReady;
    FileMemory file;
    file.SetFilename("fuzz.chore");
    file.Write(reinterpret_cast<const char*>(data), (int)size);
    Chore chore;
    if (!Read(file, chore)) return 0;
    chore.SetLength(0.0f);
    chore.FindAgent("hero");
    for (int i = 0; i < chore.GetNumAgents(); ++i) {
        ChoreAgent* role = chore.GetAgent(i);
        for (int k = 0; k < role->GetNumResources(); ++k) chore.GetResource(role->GetResourceID(k));
    }
    FileMemory out;
    out.SetFilename("again.chore");
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&out), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &chore);
        s.Close();
    }
    Chore again;
    Read(out, again);
    return 0;
}
