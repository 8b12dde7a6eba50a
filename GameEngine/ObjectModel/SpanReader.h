// Reading a meta stream's body straight from bytes in memory: the same
// encodings as MetaStream's primitives (little-endian numbers, a String as a
// u32 length and its bytes, a block as a u32 size that counts itself), with
// the bounds checked once per record rather than per field. Any failure only
// marks the reader: a caller that meets one reads the record again through
// the stream, which reports it as it always did.
#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/String.h"

// The same encodings and checks on bare pointers, for the loops that read
// many small records: each returns just past what it read, or null when that
// does not fit before end.
namespace SpanBytes {

inline uint32_t U32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t U64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// A String's bytes [at, at + len).
inline const char* StringBytes(const char* p, const char* end, const char*& at, uint32_t& len) {
    if (end - p < 4) return nullptr;
    len = U32(p);
    p += 4;
    if (size_t(end - p) < len) return nullptr;
    at = p;
    return p + len;
}
// Past a symbol's text, when the file carries debug strings (the symbol's 8 bytes are before p).
template <bool kDebugStrings>
inline const char* SymbolText(const char* p, const char* end) {
    if constexpr (kDebugStrings) {
        const char* at;
        uint32_t len;
        return StringBytes(p, end, at, len);
    }
    return p;
}
// A block's content [content, returned).
inline const char* Block(const char* p, const char* end, const char*& content) {
    if (end - p < 4) return nullptr;
    const uint32_t size = U32(p);
    if (size < 4 || size - 4 > size_t(end - p) - 4) return nullptr;
    content = p + 4;
    return p + size;
}

}  // namespace SpanBytes

class SpanReader {
public:
    SpanReader() = default;
    SpanReader(const char* begin, const char* end) : mp(begin), mpEnd(end) {}

    bool Ok() const { return mbOk; }
    void Fail() { mbOk = false; }
    const char* Pos() const { return mp; }
    const char* End() const { return mpEnd; }
    size_t Left() const { return size_t(mpEnd - mp); }
    // Whether n more bytes are there; a reader that ran short stays failed.
    bool Has(size_t n) {
        if (mbOk && Left() >= n) return true;
        mbOk = false;
        return false;
    }

    // Unchecked reads, for a record whose size was checked with Has.
    uint32_t RawU32() { return Raw<uint32_t>(); }
    uint64_t RawU64() { return Raw<uint64_t>(); }
    float    RawF32() { return Raw<float>(); }
    void     RawFloats(float* out, int count) {
        std::memcpy(out, mp, size_t(count) * 4);
        mp += size_t(count) * 4;
    }
    bool RawBool() { return *mp++ == '1'; }

    uint32_t U32() { return Has(4) ? RawU32() : 0; }
    uint64_t U64() { return Has(8) ? RawU64() : 0; }
    bool Floats(float* out, int count) {
        if (!Has(size_t(count) * 4)) return false;
        RawFloats(out, count);
        return true;
    }
    bool Bool() { return Has(1) && RawBool(); }
    // A String's bytes in place; null when they do not fit.
    const char* StringBytes(uint32_t& len) {
        len = U32();
        if (!Has(len)) return nullptr;
        const char* at = mp;
        mp += len;
        return at;
    }
    bool ReadString(String& s) {
        uint32_t len = 0;
        const char* at = StringBytes(len);
        if (!at) return false;
        // The bytes never lie in s: a plain append, cheaper than assign's general replace.
        s.clear();
        s.append(at, len);
        return true;
    }
    bool SkipString() {
        uint32_t len = 0;
        return StringBytes(len) != nullptr;
    }
    // A symbol is its 8 bytes, then its text when the file carries debug strings.
    uint64_t Symbol(bool debugStrings) {
        const uint64_t crc = U64();
        if (debugStrings) SkipString();
        return crc;
    }
    // A block's content as a reader of its own; this one moves past the block.
    SpanReader Block() {
        const char* start = mp;
        const uint32_t size = U32();
        if (!mbOk || size < 4 || size - 4 > Left()) {
            mbOk = false;
            return Failed();
        }
        SpanReader inner(mp, start + size);
        mp = start + size;
        return inner;
    }

private:
    template <class T>
    T Raw() {
        T v;
        std::memcpy(&v, mp, sizeof v);
        mp += sizeof v;
        return v;
    }
    static SpanReader Failed() {
        SpanReader r;
        r.mbOk = false;
        return r;
    }

    const char* mp = nullptr;
    const char* mpEnd = nullptr;
    bool mbOk = true;
};
