// Fuzzes symbol tables as archives store them, then the Huffman-coded symbol
// stream that follows in the same data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/MemoryStream.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/ByteStream.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/SymbolTable.h"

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
