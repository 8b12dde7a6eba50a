// Fuzzes bit-field reading: widths and positions come from the data itself,
// as they do in packed animation streams.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Foundation/BitBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    BitBuffer reader;
    reader.SetBuffer(bytes.data(), (unsigned)bytes.size());
    for (int i = 0; i < 64 && reader.GetPosition() < (int)reader.GetSizeInBits(); ++i) {
        const int width = (int)reader.ReadBits(6) % 33;
        const uint32_t v = reader.ReadBits(width);
        (void)Decompress(v, width, -1.0f, 1.0f);
        if (reader.ReadBool()) reader.SetPosition((int)(v % (reader.GetSizeInBits() + 64)));
    }
    return 0;
}
