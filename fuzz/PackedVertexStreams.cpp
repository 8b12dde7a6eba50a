// Fuzzes the packed index and vertex decoders: the first bytes pick a layout
// and a count, the rest is the packed data (a meta-stream body for the mesh
// forms, placed either at its start or so that the memory file's first 64 KB
// seam falls inside it). Every input must decode or fail cleanly, within its
// buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "Render/VertexDecompress.h"

namespace {

class Body : public FileMemory {
public:
    Body() { SetFilename("fuzz.d3dmesh"); }
};

void DecodeStream(int layout, int count, int padding, const uint8_t* data, size_t size) {
    Body file;
    {
        MetaStream out;
        if (!out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return;
        std::vector<uint8_t> pad(size_t(padding), 0xA5);
        if (padding) out.serialize_bytes(pad.data(), padding);
        out.serialize_bytes(const_cast<uint8_t*>(data), int(size));
        if (!out.Close()) return;
    }
    file.Seek(0, eSeek_Begin);
    MetaStream in;
    if (!in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return;
    in.Advance(padding);
    std::vector<float> out(size_t(count) * 4 + 1);
    std::vector<float> predicted(size_t(count) * 2, 0.5f);
    switch (layout) {
    case 0: {
        std::vector<uint16_t> idx(size_t(count) + 1);
        std::vector<uint32_t> wide(static_cast<size_t>(count));
        PackedStream::ReadIndices(in, "fuzz", count, idx.data(), wide.data());
        break;
    }
    case 1: PackedStream::ReadPositions(in, "fuzz", count, out.data(), 16); break;
    case 2: PackedStream::ReadPairs(in, "fuzz", PackedStream::eWeights, count, nullptr, out.data(), 8); break;
    case 3: PackedStream::ReadPairs(in, "fuzz", PackedStream::eUVs, count, nullptr, out.data(), 8); break;
    default:
        PackedStream::ReadPairs(in, "fuzz", PackedStream::eNormals, count, predicted.data(), out.data(), 12);
        break;
    }
}

void DecodeBits(int layout, int count, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    BitBuffer bits;
    bits.SetBuffer(bytes.data(), unsigned(bytes.size()));
    std::vector<float> out(size_t(count) * 3 + 1);
    std::vector<float> reference(size_t(count) * 3);
    for (size_t i = 0; i < reference.size(); ++i) reference[i] = float(i % 5) * 0.25f;
    switch (layout) {
    case 0: VertexDecompressPosition(out.data(), count, 12, bits); break;
    case 1: VertexDecompressNormal(out.data(), count, 12, bits); break;
    case 2: VertexDecompressPositionRelative(out.data(), reference.data(), count, 12, 12, bits); break;
    default: VertexDecompressNormalRelative(out.data(), reference.data(), count, 12, 12, bits); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool kInit = [] {
        Thread::InitMainThread();
        ConsoleBase::Get().SetEchoToStdErr(false);
        return true;
    }();
    (void)kInit;
    if (size < 3) return 0;
    const int layout = data[0] % 9;
    const int count = (data[1] | (data[2] << 8)) % 4097;
    const int padding = (data[0] / 9) % 2 ? 65536 - 128 + (data[1] & 127) : 0;
    if (layout < 5) DecodeStream(layout, count, padding, data + 3, size - 3);
    else DecodeBits(layout - 5, count, data + 3, size - 3);
    return 0;
}
