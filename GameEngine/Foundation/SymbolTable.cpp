// Symbol tables: storage and the canonical Huffman code (lengths from the
// weights, ties by ascending symbol value, codes in (length, symbol) order).
#include "Foundation/SymbolTable.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "Foundation/BitBuffer.h"
#include "Foundation/ByteStream.h"
#include "Foundation/ConsoleBase.h"

static bool ReadRaw(ByteStream& f, void* out, int n) { return f.ReadBytes(out, n) == n; }

template <class T>
static bool ReadLE(ByteStream& f, T& value) {
    unsigned char b[sizeof(T)];
    if (!ReadRaw(f, b, sizeof b)) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof b; ++i) v |= (uint64_t)b[i] << (8 * i);
    value = (T)v;
    return true;
}

template <class T>
static bool WriteLE(ByteStream& f, T value) {
    unsigned char b[sizeof(T)];
    for (size_t i = 0; i < sizeof b; ++i) b[i] = (unsigned char)((uint64_t)value >> (8 * i));
    return f.WriteBytes(b, sizeof b) == (int)sizeof b;
}

bool SymbolTable::Read(ByteStream& file) {
    Clear();
    int32_t count = 0;
    if (!ReadLE(file, count) || count < 0) return false;
    std::vector<Entry> entries;
    for (int32_t i = 0; i < count; ++i) {
        uint64_t crc = 0;
        int32_t weight = 0;
        if (!ReadLE(file, crc) || !ReadLE(file, weight)) return false;
        entries.push_back({Symbol(crc), weight});
    }
    SetEntries(std::move(entries));
    return true;
}

bool SymbolTable::Write(ByteStream& file) const {
    if (!WriteLE(file, (int32_t)mEntries.size())) return false;
    for (const Entry& e : mEntries)
        if (!WriteLE(file, e.mSymbol.GetCRC()) || !WriteLE(file, e.mWeight)) return false;
    return true;
}

void SymbolTable::SetEntries(std::vector<Entry> entries) {
    mEntries = std::move(entries);
    BuildCode();
}

void SymbolTable::Clear() {
    mEntries.clear();
    mCodes.clear();
}

void SymbolTable::BuildCode() {
    mCodes.clear();
    const size_t n = mEntries.size();
    if (n == 0) return;
    std::vector<int> length(n, 1);
    if (n > 1) {
        // Huffman merge; ties taken by the smaller symbol, so lengths are stable.
        struct Node { uint64_t weight; uint64_t order; int index; };
        auto cmp = [](const Node& a, const Node& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.order > b.order;
        };
        std::priority_queue<Node, std::vector<Node>, decltype(cmp)> heap(cmp);
        std::vector<int> parent(2 * n, -1);
        std::vector<size_t> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = i;
        std::sort(sorted.begin(), sorted.end(),
                  [&](size_t a, size_t b) { return mEntries[a].mSymbol < mEntries[b].mSymbol; });
        for (size_t r = 0; r < n; ++r) {
            const size_t i = sorted[r];
            heap.push({(uint64_t)std::max<int32_t>(mEntries[i].mWeight, 0), r, (int)i});
        }
        int next = (int)n;
        uint64_t order = n;
        while (heap.size() > 1) {
            const Node a = heap.top(); heap.pop();
            const Node b = heap.top(); heap.pop();
            parent[a.index] = parent[b.index] = next;
            heap.push({a.weight + b.weight, order++, next++});
        }
        for (size_t i = 0; i < n; ++i) {
            int depth = 0;
            for (int p = parent[i]; p != -1; p = parent[p]) ++depth;
            length[i] = depth;
        }
    }
    // Codes must fit 32 bits; pathological weights fall back to a flat code.
    if (*std::max_element(length.begin(), length.end()) > kMaxCodeLength) {
        int flat = 1;
        while (((size_t)1 << flat) < n) ++flat;
        std::fill(length.begin(), length.end(), flat);
    }
    for (size_t i = 0; i < n; ++i) mCodes.push_back({mEntries[i].mSymbol, 0, length[i]});
    std::sort(mCodes.begin(), mCodes.end(), [](const Code& a, const Code& b) {
        return a.mLength != b.mLength ? a.mLength < b.mLength : a.mSymbol < b.mSymbol;
    });
    uint32_t code = 0;
    int len = mCodes.front().mLength;
    for (Code& c : mCodes) {
        code <<= (c.mLength - len);
        len = c.mLength;
        c.mBits = code++;
    }
}

Symbol SymbolTable::ReadSymbol(BitBuffer& bits) const {
    uint32_t code = 0;
    size_t first = 0;  // index of the first code of the current length
    for (int length = 1; length <= kMaxCodeLength && first < mCodes.size(); ++length) {
        if (bits.GetPosition() < 0 || (unsigned)bits.GetPosition() >= bits.GetSizeInBits()) {
            ConsoleMessage(0) << "SymbolTable::ReadSymbol: the data ends inside a symbol code\n";
            return Symbol::EmptySymbol;
        }
        code = (code << 1) | bits.ReadBits(1);
        size_t count = 0;
        while (first + count < mCodes.size() && mCodes[first + count].mLength == length) ++count;
        if (count && code - mCodes[first].mBits < count) return mCodes[first + (code - mCodes[first].mBits)].mSymbol;
        first += count;
    }
    ConsoleMessage(0) << "SymbolTable::ReadSymbol: no symbol of the table has the code read\n";
    return Symbol::EmptySymbol;
}
