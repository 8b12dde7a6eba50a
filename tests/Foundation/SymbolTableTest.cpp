// Symbol tables: storage round trip and the canonical Huffman code, checked by
// encoding symbol runs bit by bit and decoding them with ReadSymbol.
#include "ConsoleCapture.h"
#include "MemoryStream.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Foundation/BitBuffer.h"
#include "Foundation/ByteStream.h"
#include "Foundation/ConsoleBase.h"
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
        if (codes.size() == 1) {
            EXPECT_EQ(codes[0].mLength, 1);
        }
        for (const auto& a : codes)
            for (const auto& b : codes)
                if (&a != &b && a.mLength <= b.mLength) {
                    EXPECT_NE(b.mBits >> (b.mLength - a.mLength), a.mBits);
                }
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
    MemoryStream file;
    ASSERT_TRUE(table.Write(file));
    EXPECT_EQ(file.mBytes.size(), 4u + 3 * 12);
    SymbolTable back;
    ASSERT_TRUE(back.Read(file));
    ASSERT_EQ(back.GetEntries().size(), 3u);
    EXPECT_EQ(back.GetEntries()[0].mSymbol.GetCRC(), 0x1234567890ABCDEFull);
    EXPECT_EQ(back.GetEntries()[1].mWeight, -1);

    MemoryStream cut;
    cut.mBytes.assign(file.mBytes.begin(), file.mBytes.begin() + 30);
    EXPECT_FALSE(back.Read(cut));
    EXPECT_TRUE(back.GetEntries().empty());

    // An empty file is a short table too (the fuzz target's empty input).
    MemoryStream empty;
    EXPECT_FALSE(back.Read(empty));
    EXPECT_TRUE(back.GetEntries().empty());
}

SymbolTable MakeTable(const std::vector<std::pair<const char*, int>>& weights) {
    std::vector<SymbolTable::Entry> entries;
    for (const auto& [name, weight] : weights) entries.push_back({Symbol(name), weight});
    SymbolTable table;
    table.SetEntries(entries);
    return table;
}


TEST(SymbolTable, ReadSymbolAdvancesPastEachCodeExactly) {
    const SymbolTable table = MakeTable({{"walk", 50}, {"run", 20}, {"idle", 20}, {"jump", 5}, {"fall", 5}, {"sit", 1}});
    const std::vector<Symbol> run = {Symbol("sit"), Symbol("walk"), Symbol("fall"), Symbol("walk"), Symbol("idle")};
    auto bytes = Encode(table, run);
    BitBuffer bits;
    bits.SetBuffer(bytes.data(), (unsigned)bytes.size());
    int expected = 0;
    for (const Symbol& s : run) {
        EXPECT_EQ(table.ReadSymbol(bits), s);
        for (const auto& c : table.GetCodes())
            if (c.mSymbol == s) expected += c.mLength;
        EXPECT_EQ(bits.GetPosition(), expected);
    }
}

TEST(SymbolTable, ReadSymbolReportsCodesItCannotDecode) {
    ConsoleCapture console;
    const SymbolTable one = MakeTable({{"only", 7}});
    uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BitBuffer bits;
    bits.SetBuffer(ones, sizeof ones);
    EXPECT_EQ(one.ReadSymbol(bits), Symbol::EmptySymbol);  // "1..." is no code of this table
    ASSERT_EQ(console.mLines.size(), 1u);
    EXPECT_EQ(console.mLines[0], "SymbolTable::ReadSymbol: no symbol of the table has the code read");

    // Past the end of the data nothing is decoded, not even the all-zero code.
    const SymbolTable many = MakeTable({{"walk", 50}, {"run", 20}, {"idle", 20}, {"jump", 5}, {"fall", 5}});
    uint8_t empty = 0;
    bits.SetBuffer(&empty, 0);
    EXPECT_EQ(many.ReadSymbol(bits), Symbol::EmptySymbol);
    ASSERT_EQ(console.mLines.size(), 2u);
    EXPECT_EQ(console.mLines[1], "SymbolTable::ReadSymbol: the data ends inside a symbol code");

    const SymbolTable none;
    bits.SetBuffer(ones, sizeof ones);
    EXPECT_EQ(none.ReadSymbol(bits), Symbol::EmptySymbol);
    EXPECT_EQ(console.mLines.size(), 3u);
}

}  // namespace
