// A weighted table of Symbols and the canonical Huffman code built from it,
// which decodes the compressed symbols stored in archive members.
// Stored form: int32 count, then count x {uint64 Symbol, int32 weight}.
// Codes are read bit by bit from a BitBuffer, most significant code bit first.
#pragma once

#include <cstdint>
#include <vector>

#include "Containers/Ptr.h"
#include "Foundation/Symbol.h"

class BitBuffer;
class FileInterface;

class SymbolTable {
public:
    struct Entry {
        Symbol  mSymbol;
        int32_t mWeight;
    };

    SymbolTable() = default;

    // False (and the table left empty) for a short or damaged table.
    bool Read(Ptr<FileInterface> file);
    bool Write(Ptr<FileInterface> file) const;

    void SetEntries(std::vector<Entry> entries);
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    void Clear();

    // Decodes one symbol and advances the reader past its code. A code that
    // no entry has, or one cut off by the end of the data, gives
    // Symbol::EmptySymbol and is reported.
    Symbol ReadSymbol(BitBuffer& reader) const;

    // The code of each entry's symbol (length in bits, value read MSB first).
    struct Code {
        Symbol   mSymbol;
        uint32_t mBits;
        int      mLength;
    };
    const std::vector<Code>& GetCodes() const { return mCodes; }

private:
    void BuildCode();
    void IndexCodeLengths();

    std::vector<Entry> mEntries;
    std::vector<Code>  mCodes;  // in (length, symbol) order
    // Per code length: the first code of that length and its index in mCodes.
    static constexpr int kMaxCodeLength = 32;
    uint32_t mFirstCode[kMaxCodeLength + 2] = {};
    int      mFirstIndex[kMaxCodeLength + 2] = {};
};
