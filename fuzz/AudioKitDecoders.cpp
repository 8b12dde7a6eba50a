// Fuzzes the audio kit's readers (WAV, raw PCM, Ogg Vorbis) through its file
// callbacks over the input, then plays, seeks and mixes what they accepted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Audio/Kit/AudioKit.h"

using namespace AudioKit;

namespace {

struct Mem {
    const uint8_t* mData;
    size_t mSize;
    size_t mPos;
};
Mem gMem;

Result Open(const char*, int, unsigned int* size, void** handle, void**) {
    gMem.mPos = 0;
    *size = unsigned(gMem.mSize);
    *handle = &gMem;
    return eResult_OK;
}
Result Close(void*, void*) { return eResult_OK; }
Result Read(void* h, void* buf, unsigned int n, unsigned int* got, void*) {
    Mem* m = static_cast<Mem*>(h);
    const size_t left = m->mSize - m->mPos;
    *got = unsigned(n < left ? n : left);
    std::memcpy(buf, m->mData + m->mPos, *got);
    m->mPos += *got;
    return *got == n ? eResult_OK : eResult_FileEOF;
}
Result Seek(void* h, unsigned int pos, void*) {
    Mem* m = static_cast<Mem*>(h);
    if (pos > m->mSize) return eResult_FileBad;
    m->mPos = pos;
    return eResult_OK;
}

class Sink : public Output {
public:
    int FramesWanted() override { return 4096; }
    void Write(const int16_t*, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t how = data[0];
    gMem = {data + 1, size - 1, 0};
    static System* sys = [] {
        System* s = nullptr;
        System::Create(&s);
        s->init(24, 0, nullptr);
        s->setFileSystem(&Open, &Close, &Read, &Seek, -1);
        return s;
    }();
    static Sink sink;
    sys->setOutput(&sink);
    CreateSoundExInfo ex;
    uint32_t mode = (how & 1) ? eMode_CreateStream : eMode_CreateSample;
    if (how & 2) ex.suggestedsoundtype = eSoundType_OggVorbis;
    if (how & 4) {
        mode |= eMode_OpenRaw;
        ex.numchannels = 1 + ((how >> 3) & 1);
        ex.defaultfrequency = 8000 << ((how >> 4) & 3);
        ex.format = (how & 0x40) ? eFormat_PCM8 : eFormat_PCM16;
    }
    Sound* s = nullptr;
    if (sys->createSound("fuzz", mode, &ex, &s) != eResult_OK) return 0;
    s->setMode(eMode_LoopNormal);
    s->setLoopCount(1);
    Channel ch;
    if (sys->playSound(s, false, &ch) == eResult_OK) {
        float f = 0;
        s->getDefaults(&f);
        ch.setFrequency(f * 1.7f);
        sys->update();
        uint32_t ms = 0;
        s->getLength(&ms);
        ch.setPosition(ms / 2);
        sys->update();
        ch.getPosition(&ms);
    }
    s->release();
    return 0;
}
