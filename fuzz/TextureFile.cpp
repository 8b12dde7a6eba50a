// Fuzzes the texture file reader: arbitrary bytes as a texture file's body
// (members, data blocks, PVR payloads, nested textures), read without a GL
// context. Any input must load or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"

namespace {

class Body : public FileMemory {
public:
    Body() { SetFilename("fuzz.d3dtx"); }
};

// The stream header of a real texture file, so that the fuzzed bytes reach
// the reader instead of failing the header check.
std::vector<char> Header() {
    Body file;
    {
        MetaStream out;
        Q5Texture empty;
        out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&out, &empty);
        out.Close();
    }
    file.Seek(0, eSeek_Begin);
    MetaStream probe;
    probe.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
    std::vector<char> bytes(size_t(probe.Tell()));
    probe.Close();
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), int(bytes.size()));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<char> kHeader = [] {
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
        ConsoleBase::Get().SetEchoToStdErr(false);
        return Header();
    }();
    Body input;
    input.Write(kHeader.data(), int(kHeader.size()));
    input.Write(reinterpret_cast<const char*>(data), int(size));
    input.Seek(0, eSeek_Begin);
    MetaStream in;
    if (!in.Open(Ptr<FileInterface>(&input), MetaStream::eMetaStream_Read)) return 0;
    Q5Texture tex;
    PerformMetaSerialize(&in, &tex);
    return 0;
}
