// Symbol tables: the stored form and the Huffman decoding of symbol streams.
#include <gtest/gtest.h>

#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/SymbolTable.h"

namespace {

SymbolTable MakeTable(const std::vector<std::pair<const char*, int>>& weights) {
    std::vector<SymbolTable::Entry> entries;
    for (const auto& [name, weight] : weights) entries.push_back({Symbol(name), weight});
    SymbolTable table;
    table.SetEntries(entries);
    return table;
}

// Appends each symbol's code, most significant code bit first, as the bit
// reader sees the stream: bit k is bit k % 8 of byte k / 8.
std::vector<unsigned char> Encode(const SymbolTable& table, const std::vector<Symbol>& symbols, int* bits) {
    std::vector<unsigned char> bytes(64, 0);
    int pos = 0;
    for (const Symbol& s : symbols) {
        for (const SymbolTable::Code& c : table.GetCodes()) {
            if (c.mSymbol != s) continue;
            for (int i = c.mLength - 1; i >= 0; --i, ++pos)
                if ((c.mBits >> i) & 1u) bytes[size_t(pos / 8)] |= (unsigned char)(1u << (pos % 8));
        }
    }
    *bits = pos;
    bytes.resize(size_t((pos + 7) / 8));
    return bytes;
}

struct ConsoleCapture {
    ConsoleCapture() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        id = ConsoleBase::Get().AddListener([this](const ConsoleBase::Line& l) { lines.push_back(l.mText); });
    }
    ~ConsoleCapture() {
        ConsoleBase::Get().RemoveListener(id);
        ConsoleBase::Get().SetEchoToStdErr(true);
    }
    int id;
    std::vector<std::string> lines;
};

}  // namespace

TEST(SymbolTable, WriteThenReadKeepsEntriesAndCode) {
    const SymbolTable table = MakeTable({{"walk", 50}, {"run", 20}, {"idle", 20}, {"jump", 5}, {"fall", 5}});
    FileMemory file;
    ASSERT_TRUE(table.Write(&file));
    EXPECT_EQ(file.FileSize(), 4 + 5 * 12);
    file.Seek(0, eSeek_Begin);
    SymbolTable back;
    ASSERT_TRUE(back.Read(&file));
    ASSERT_EQ(back.GetEntries().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(back.GetEntries()[i].mSymbol, table.GetEntries()[i].mSymbol);
        EXPECT_EQ(back.GetEntries()[i].mWeight, table.GetEntries()[i].mWeight);
        EXPECT_EQ(back.GetCodes()[i].mBits, table.GetCodes()[i].mBits);
        EXPECT_EQ(back.GetCodes()[i].mLength, table.GetCodes()[i].mLength);
    }
}

TEST(SymbolTable, ReadOfATruncatedTableFailsEmpty) {
    const SymbolTable table = MakeTable({{"a", 1}, {"b", 2}});
    FileMemory full;
    ASSERT_TRUE(table.Write(&full));
    std::vector<char> bytes(size_t(full.FileSize()));
    full.Seek(0, eSeek_Begin);
    full.Read(bytes.data(), int(bytes.size()));
    FileMemory cut;
    cut.Write(bytes.data(), int(bytes.size()) - 3);
    cut.Seek(0, eSeek_Begin);
    SymbolTable back = MakeTable({{"stale", 1}});
    EXPECT_FALSE(back.Read(&cut));
    EXPECT_TRUE(back.GetEntries().empty());
    EXPECT_TRUE(back.GetCodes().empty());
}

TEST(SymbolTable, ReadSymbolDecodesAStreamInOrder) {
    const SymbolTable table = MakeTable({{"walk", 50}, {"run", 20}, {"idle", 20}, {"jump", 5}, {"fall", 5}, {"sit", 1}});
    // A heavier symbol never gets a longer code.
    EXPECT_LT(table.GetCodes().front().mLength, table.GetCodes().back().mLength);
    const std::vector<Symbol> message = {Symbol("sit"), Symbol("walk"), Symbol("fall"), Symbol("walk"),
                                         Symbol("idle"), Symbol("run"), Symbol("jump"), Symbol("sit")};
    int bits = 0;
    std::vector<unsigned char> stream = Encode(table, message, &bits);
    BitBuffer reader;
    reader.SetBuffer(stream.data(), unsigned(stream.size()));
    for (const Symbol& expected : message) EXPECT_EQ(table.ReadSymbol(reader), expected);
    EXPECT_EQ(reader.GetPosition(), bits);
}

TEST(SymbolTable, ReadSymbolWithOneEntryTakesOneBit) {
    const SymbolTable table = MakeTable({{"only", 7}});
    ASSERT_EQ(table.GetCodes().size(), 1u);
    EXPECT_EQ(table.GetCodes()[0].mLength, 1);
    unsigned char zero = 0;
    BitBuffer reader;
    reader.SetBuffer(&zero, 1);
    EXPECT_EQ(table.ReadSymbol(reader), Symbol("only"));
    EXPECT_EQ(table.ReadSymbol(reader), Symbol("only"));
    EXPECT_EQ(reader.GetPosition(), 2);
}

TEST(SymbolTable, ReadSymbolReportsCodesItCannotDecode) {
    ConsoleCapture console;
    const SymbolTable one = MakeTable({{"only", 7}});
    unsigned char ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BitBuffer reader;
    reader.SetBuffer(ones, sizeof ones);
    EXPECT_EQ(one.ReadSymbol(reader), Symbol::EmptySymbol);  // "1..." is no code of this table
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "SymbolTable::ReadSymbol: no symbol of the table has the code read");

    // Past the end of the data nothing is decoded, not even the all-zero code.
    const SymbolTable many = MakeTable({{"walk", 50}, {"run", 20}, {"idle", 20}, {"jump", 5}, {"fall", 5}});
    unsigned char empty = 0;
    reader.SetBuffer(&empty, 0);
    EXPECT_EQ(many.ReadSymbol(reader), Symbol::EmptySymbol);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[1], "SymbolTable::ReadSymbol: the data ends inside a symbol code");

    const SymbolTable none;
    reader.SetBuffer(ones, sizeof ones);
    EXPECT_EQ(none.ReadSymbol(reader), Symbol::EmptySymbol);
    EXPECT_EQ(console.lines.size(), 3u);
}
