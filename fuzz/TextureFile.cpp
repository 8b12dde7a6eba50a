// Fuzzes the texture file reader. The first input byte picks the form: raw, the
// rest is the whole body (members and all); else the rest follows members
// written by the engine with data-block flags taken from the next bytes, so
// the data blocks, PVR payloads and nested textures are reached at once. Any
// input must load or be refused cleanly; no GL context is needed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "FuzzStreamFile.h"
#include "FuzzTextureReaders.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"

namespace {

struct Body : FuzzStreamFile {
    Body() : FuzzStreamFile("fuzz.d3dtx") {}
};

// A texture file whose members are those given, followed by the tail bytes.
std::vector<char> WithMembers(Q5Texture& members, const uint8_t* tail, size_t size) {
    Body file;
    MetaStream out;
    out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    PerformMetaSerialize(&out, &members);
    if (size) out.serialize_bytes(const_cast<uint8_t*>(tail), int(size));
    out.Close();
    return file.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartTextureReaders();
    if (size < 1) return 0;
    std::vector<char> bytes;
    if (data[0] & 0x80) {
        // The header of an empty texture's file, then the input as the body.
        static const std::vector<char> kHeader = [] {
            Q5Texture empty;
            return FuzzStreamHeader("fuzz.d3dtx", WithMembers(empty, nullptr, 0));
        }();
        bytes = kHeader;
        bytes.insert(bytes.end(), reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    } else {
        if (size < 4) return 0;
        Q5Texture members;
        const uint32_t flags[6] = {0x2, 0x8, 0x10, 0x20, 0x400, 0x1};
        uint32_t f = 0;
        for (int i = 0; i < 6; ++i)
            if (data[1] & (1u << i)) f |= flags[i];
        members.mTextureDataFormats = Flags(f);
        members.mbHasTextureData = data[1] & 0x40;
        members.mTplTexutreDataSize = data[2] & 0x7F;
        members.mDetailMapBrightness = float(data[3]);
        bytes = WithMembers(members, data + 4, size - 4);
    }
    Body input;
    MetaStream in;
    if (!FuzzOpenForRead(in, input, bytes)) return 0;
    Q5Texture tex;
    PerformMetaSerialize(&in, &tex);
    return 0;
}
