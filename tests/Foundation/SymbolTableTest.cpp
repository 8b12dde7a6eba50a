// Symbol tables: storage round trip and the canonical Huffman code, checked by
// encoding symbol runs bit by bit and decoding them with ReadSymbol.
#include <gtest/gtest.h>

#include <map>

#include "FileSystem/FileMemory.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/SymbolTable.h"

namespace {

// Appends each symbol's code, most significant bit first, to an LSB-first stream.
std::vector<uint8_t> Encode(const SymbolTable& table, const std::vector<Symbol>& run) {
    std::map<Symbol, SymbolTable::Code> codes;
    for (const auto& c : table.GetCodes()) codes[c.mSymbol] = c;
    std::vector<uint8_t> bytes(64, 0);
    size_t bit = 0;
    for (const Symbol& s : run) {
        const auto& c = codes.at(s);
        for (int i = c.mLength - 1; i >= 0; --i, ++bit) {
            if (bit / 8 >= bytes.size()) bytes.resize(bytes.size() * 2, 0);
            if ((c.mBits >> i) & 1) bytes[bit / 8] |= (uint8_t)(1 << (bit % 8));
        }
    }
    bytes.resize((bit + 7) / 8 + 4, 0);
    return bytes;
}

TEST(SymbolTable, CodesDecodeWhatTheyEncode) {
    struct Case { std::vector<SymbolTable::Entry> entries; };
    const std::vector<Case> cases = {
        {{{Symbol("only"), 3}}},
        {{{Symbol("a"), 1}, {Symbol("b"), 1}}},
        {{{Symbol("x"), 50}, {Symbol("y"), 20}, {Symbol("z"), 20}, {Symbol("w"), 5}, {Symbol("v"), 1}, {Symbol("u"), 0}}},
        {{{Symbol(1ull), 1}, {Symbol(2ull), 2}, {Symbol(3ull), 3}, {Symbol(5ull), 5}, {Symbol(8ull), 8}, {Symbol(13ull), 13}}},
    };
    for (const Case& c : cases) {
        SymbolTable table;
        table.SetEntries(c.entries);
        // Prefix-free and the single entry takes one bit.
        const auto& codes = table.GetCodes();
        if (codes.size() == 1) EXPECT_EQ(codes[0].mLength, 1);
        for (const auto& a : codes)
            for (const auto& b : codes)
                if (&a != &b && a.mLength <= b.mLength) EXPECT_NE(b.mBits >> (b.mLength - a.mLength), a.mBits);
        std::vector<Symbol> run;
        for (int i = 0; i < 40; ++i) run.push_back(c.entries[(i * 7) % c.entries.size()].mSymbol);
        auto bytes = Encode(table, run);
        BitBuffer bits;
        bits.SetBuffer(bytes.data(), (unsigned)bytes.size());
        for (const Symbol& s : run) EXPECT_EQ(table.ReadSymbol(bits), s);
    }
}

TEST(SymbolTable, StoredFormRoundTripsAndShortTablesFail) {
    SymbolTable table;
    table.SetEntries({{Symbol(0x1234567890ABCDEFull), 5}, {Symbol(42ull), -1}, {Symbol(7ull), 9}});
    FileMemory file;
    ASSERT_TRUE(table.Write(&file));
    EXPECT_EQ(file.FileSize(), 4 + 3 * 12);
    file.Seek(0, eSeek_Begin);
    SymbolTable back;
    ASSERT_TRUE(back.Read(&file));
    ASSERT_EQ(back.GetEntries().size(), 3u);
    EXPECT_EQ(back.GetEntries()[0].mSymbol.GetCRC(), 0x1234567890ABCDEFull);
    EXPECT_EQ(back.GetEntries()[1].mWeight, -1);

    FileMemory cut;
    std::vector<char> bytes(30);
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), 30);
    cut.Write(bytes.data(), 30);
    cut.Seek(0, eSeek_Begin);
    EXPECT_FALSE(back.Read(&cut));
    EXPECT_TRUE(back.GetEntries().empty());
}

}  // namespace
