// Fuzzes symbol tables as archives store them, then the Huffman-coded symbol
// stream that follows in the same data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/SymbolTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    FileMemory file;
    file.Write(reinterpret_cast<const char*>(data), (int)size);
    file.Seek(0, eSeek_Begin);
    SymbolTable table;
    if (!table.Read(&file)) return 0;
    std::vector<uint8_t> rest(data + file.Tell(), data + size);
    BitBuffer reader;
    reader.SetBuffer(rest.data(), (unsigned)rest.size());
    for (int i = 0; i < 256 && reader.GetPosition() < (int)reader.GetSizeInBits(); ++i) (void)table.ReadSymbol(reader);
    return 0;
}
