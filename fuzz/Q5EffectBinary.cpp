// Reads arbitrary bytes as a "q5fxb" effect binary: any input must fail or
// load cleanly. Without a GL context every shader fails to compile, which
// exercises the logging paths as well.
#include <cstddef>
#include <cstdint>

#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectParameters.h"
#include "Effects/Q5EffectsManager.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5RenderStateBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        MetaStream::Initialize();
        Q5RenderStateBlock::Initialize();
        Q5EffectsManager::FillTables();
        Q5EffectParameters::Initialize();
        return true;
    }();
    (void)sReady;
    FileMemory file;
    file.Write(reinterpret_cast<const char*>(data), (int)size);
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
    Q5EffectBinary binary;
    PerformMetaSerialize(&s, &binary);
    s.Close();
    return 0;
}
