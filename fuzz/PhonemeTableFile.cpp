// Reads arbitrary bytes as a ".ptable" file: any input must load or be refused
// cleanly; what loads answers its lookups.
#include <cstddef>
#include <cstdint>

#include "Animation/PhonemeTable.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sReady = (ConsoleBase::Get().SetEchoToStdErr(false), Animation_RegisterTypes(), true);
    (void)sReady;
    FileMemory file;
    file.SetFilename("fuzz.ptable");
    file.Write(reinterpret_cast<const char*>(data), (int)size);
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
    PhonemeTable table;
    if (PerformMetaSerialize(&s, &table)) {
        Set<Symbol> phonemes;
        table.GetPhonemes(phonemes);
        for (const auto& [p, e] : table.mAnimations) {
            table.GetPhonemePriority(p);
            table.GetPhonemeName(p);
        }
    }
    s.Close();
    return 0;
}
