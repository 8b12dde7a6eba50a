// A name reduced to the CRC-64 of its lower-cased text; compared, ordered and
// hashed as the number. The text is kept only in the optional debug dictionary.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "Foundation/String.h"

class Symbol {
public:
    static const Symbol EmptySymbol;

    constexpr Symbol() : mCrc64(0) {}
    Symbol(const char* text);
    Symbol(const String& text);
    explicit constexpr Symbol(uint64_t crc) : mCrc64(crc) {}

    uint64_t GetCRC() const { return mCrc64; }
    void SetCRC(uint64_t crc) { mCrc64 = crc; }

    // Continues the case-insensitive CRC over more text: Symbol(a).Concat(b) == Symbol(a+b).
    Symbol& Concat(const char* text);

    // The text this symbol was made from, when the debug dictionary knows it; else "".
    String GetToolString() const;
    // The same text without a copy; it stays valid while the program runs (the
    // dictionary never forgets a text).
    std::string_view GetToolStringView() const;
    bool IsEmpty() const { return mCrc64 == 0; }

    // The debug dictionary records the text of every symbol built from text
    // while it is on (tools and debug runs); off by default.
    static void SetKeepDebugStrings(bool keep);
    static bool KeepsDebugStrings();
    static void RegisterDebugString(uint64_t crc, const String& text);

    friend bool operator==(const Symbol& a, const Symbol& b) { return a.mCrc64 == b.mCrc64; }
    friend bool operator!=(const Symbol& a, const Symbol& b) { return a.mCrc64 != b.mCrc64; }
    friend bool operator<(const Symbol& a, const Symbol& b) { return a.mCrc64 < b.mCrc64; }
    friend bool operator>(const Symbol& a, const Symbol& b) { return a.mCrc64 > b.mCrc64; }
    friend bool operator<=(const Symbol& a, const Symbol& b) { return a.mCrc64 <= b.mCrc64; }
    friend bool operator>=(const Symbol& a, const Symbol& b) { return a.mCrc64 >= b.mCrc64; }

    struct Hash {
        size_t operator()(const Symbol& s) const { return (size_t)(s.mCrc64 ^ (s.mCrc64 >> 29)); }
    };

private:
    uint64_t mCrc64;
};

template <>
struct std::hash<Symbol> {
    size_t operator()(const Symbol& s) const { return Symbol::Hash()(s); }
};
