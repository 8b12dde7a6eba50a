// A weighted table of Symbols and the canonical Huffman code built from it,
// which decodes the compressed symbols stored in archive members.
// Stored form: int32 count, then count x {uint64 Symbol, int32 weight}.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Symbol.h"

class BitBuffer;
class ByteStream;

class SymbolTable {
public:
    struct Entry {
        Symbol  mSymbol;
        int32_t mWeight;
    };

    SymbolTable() = default;

    // False (and the table left empty) for a short or damaged table.
    bool Read(ByteStream& stream);
    bool Write(ByteStream& stream) const;

    // Decodes one symbol (its code read most significant bit first) and
    // advances the reader. A code that no entry has, or one cut off by the
    // end of the data, gives the empty symbol and is reported.
    Symbol ReadSymbol(BitBuffer& bits) const;

    void SetEntries(std::vector<Entry> entries);
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    void Clear();

    // The code of each entry's symbol (length in bits, value read MSB first).
    struct Code {
        Symbol   mSymbol;
        uint32_t mBits;
        int      mLength;
    };
    const std::vector<Code>& GetCodes() const { return mCodes; }

private:
    void BuildCode();

    static constexpr int kMaxCodeLength = 32;

    std::vector<Entry> mEntries;
    std::vector<Code>  mCodes;  // in (length, symbol) order
};
