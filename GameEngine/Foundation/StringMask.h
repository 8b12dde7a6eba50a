// StringMask: a wildcard pattern for file names. '*' matches any run of
// characters, '?' any one character except '.', and letters match ignoring case.
#pragma once

#include "Foundation/String.h"

class StringMask : public String {
public:
    StringMask() = default;
    StringMask(const char* mask) : String(mask) {}
    StringMask(const String& mask) : String(mask) {}

    bool operator==(const String& text) const { return Matches(text.data(), text.size()); }
    bool operator==(const char* text) const;
    bool operator!=(const String& text) const { return !(*this == text); }
    bool operator!=(const char* text) const { return !(*this == text); }

    // The characters before the first wildcard: every matching text starts
    // with them (ignoring case), so a sorted index can bound its search.
    String LiteralHead() const { return String(substr(0, find_first_of("*?"))); }

private:
    bool Matches(const char* text, size_t len) const;
};
