// Fuzzes symbol tables as archives store them, then the Huffman-coded symbol
// stream that follows in the same data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Foundation/BitBuffer.h"
#include "Foundation/ByteStream.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/SymbolTable.h"

// Bytes in memory: written at the end, read from the front.
struct MemoryStream : ByteStream {
    std::vector<char> mBytes;
    size_t mAt = 0;
    int ReadBytes(void* out, int count) override {
        const size_t n = std::min(size_t(count < 0 ? 0 : count), mBytes.size() - mAt);
        std::memcpy(out, mBytes.data() + mAt, n);
        mAt += n;
        return int(n);
    }
    int WriteBytes(const void* data, int count) override {
        mBytes.insert(mBytes.end(), static_cast<const char*>(data), static_cast<const char*>(data) + count);
        return count;
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    MemoryStream file;
    file.mBytes.assign(data, data + size);
    SymbolTable table;
    if (!table.Read(file)) return 0;
    std::vector<uint8_t> rest(data + file.mAt, data + size);
    BitBuffer reader;
    reader.SetBuffer(rest.data(), (unsigned)rest.size());
    for (int i = 0; i < 256 && reader.GetPosition() < (int)reader.GetSizeInBits(); ++i) (void)table.ReadSymbol(reader);
    return 0;
}
