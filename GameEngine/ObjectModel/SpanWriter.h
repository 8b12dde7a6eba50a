// Writing a record of a meta stream's body straight into bytes the stream
// lent (MetaStream::WriteSpace): the same encodings as its primitives
// (little-endian numbers, a String as a u32 length and its bytes, a bool as
// '1' or '0', a block as a u32 size that counts itself). The caller sizes the
// record first and asks for exactly that room, so nothing here is checked.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

class SpanWriter {
public:
    explicit SpanWriter(char* at) : mp(at), mpStart(at) {}

    // The bytes a String of that length takes.
    static constexpr size_t StringSize(size_t len) { return 4 + len; }
    // The bytes a Symbol takes: its 8, then its text when the stream carries debug strings.
    static constexpr size_t SymbolSize(std::string_view text, bool debugStrings) {
        return 8 + (debugStrings ? StringSize(text.size()) : 0);
    }

    void U32(uint32_t v) { Raw(v); }
    void U64(uint64_t v) { Raw(v); }
    void Bytes(const void* p, size_t n) {
        if (n) std::memcpy(mp, p, n);
        mp += n;
    }
    void String(std::string_view s) {
        U32((uint32_t)s.size());
        Bytes(s.data(), s.size());
    }
    void Bool(bool b) { *mp++ = b ? '1' : '0'; }
    void Floats(const float* f, int count) { Bytes(f, size_t(count) * 4); }
    void Symbol(uint64_t crc, std::string_view text, bool debugStrings) {
        U64(crc);
        if (debugStrings) String(text);
    }
    // A block's start; EndBlock stores the size once its content is written.
    char* BeginBlock() {
        char* at = mp;
        mp += 4;
        return at;
    }
    void EndBlock(char* at) {
        const uint32_t size = uint32_t(mp - at);
        std::memcpy(at, &size, 4);
    }
    size_t Written() const { return size_t(mp - mpStart); }

private:
    template <class T>
    void Raw(T v) {
        std::memcpy(mp, &v, sizeof v);
        mp += sizeof v;
    }

    char* mp;
    char* mpStart;
};
