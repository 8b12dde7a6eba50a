// Fuzzes the "vox" reader: the header is read and checked, and a header that
// passes has every packet decoded through the shared scratch, in pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <speex/speex.h>

#include "Audio/VoiceData.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"

static FileMemory* MemoryFile(const uint8_t* data, size_t size) {
    auto* f = new FileMemory();
    f->Write(reinterpret_cast<const char*>(data), int(size));
    f->Seek(0, eSeek_Begin);
    return f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sReady = (ConsoleBase::Get().SetEchoToStdErr(false), MetaStream::Initialize(),
                          VoiceData::Initialize(), true);
    (void)sReady;
    if (size > (1 << 20)) return 0;
    FileMemory header;
    header.Write(reinterpret_cast<const char*>(data), int(size));
    header.Seek(0, eSeek_Begin);
    VoiceData* v = VoiceData::Load(Ptr<FileInterface>(&header));
    if (!v) return 0;
    // Packets are read from a file of the voice data's own.
    if (!v->mpFile) v->mpFile = MemoryFile(data, size);
    SpeexBits bits;
    void* dec = nullptr;
    if (v->Initialize(&bits, &dec)) {
        int last = -1;
        std::vector<int16_t> out(701);
        const int64_t total = v->GetSampleCount();
        for (int64_t s = 0; s < total && s < 200000; s += 701) v->GetPCMData(&bits, dec, last, s, out.data(), 1401);
        v->GetPCMData(&bits, dec, last, total / 3, out.data(), 1402);
        VoiceData::Release(&bits, &dec);
    }
    delete v;
    return 0;
}
