// Fuzzes the "aud" reader: the header is read and checked, and the Ogg
// stream after it is opened and decoded by the audio kit at its offset.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Audio/AudioData.h"
#include "Audio/Kit/AudioKit.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"

using namespace AudioKit;

namespace {

const uint8_t* gData;
size_t gSize, gPos;

Result Open(const char*, int, unsigned int* size, void** handle, void**) {
    gPos = 0;
    *size = unsigned(gSize);
    *handle = &gPos;
    return eResult_OK;
}
Result Close(void*, void*) { return eResult_OK; }
Result Read(void*, void* buf, unsigned int n, unsigned int* got, void*) {
    const size_t left = gSize - gPos;
    *got = unsigned(n < left ? n : left);
    std::memcpy(buf, gData + gPos, *got);
    gPos += *got;
    return *got == n ? eResult_OK : eResult_FileEOF;
}
Result Seek(void*, unsigned int pos, void*) {
    if (pos > gSize) return eResult_FileBad;
    gPos = pos;
    return eResult_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static System* sys = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        MetaStream::Initialize();
        System* s = nullptr;
        System::Create(&s);
        s->init(24, 0, nullptr);
        return s;
    }();
    if (size > (1 << 20)) return 0;
    FileMemory file;
    file.Write(reinterpret_cast<const char*>(data), int(size));
    file.Seek(0, eSeek_Begin);
    AudioData* a = AudioData::Load(Ptr<FileInterface>(&file));
    if (!a) return 0;
    gData = data;
    gSize = size;
    CreateSoundExInfo ex;
    ex.fileoffset = unsigned(a->mPayloadOffset);
    ex.suggestedsoundtype = eSoundType_OggVorbis;
    ex.useropen = &Open;
    ex.userclose = &Close;
    ex.userread = &Read;
    ex.userseek = &Seek;
    Sound* s = nullptr;
    if (sys->createSound("aud", eMode_CreateSample | eMode_LowMem, &ex, &s) == eResult_OK) s->release();
    delete a;
    return 0;
}
