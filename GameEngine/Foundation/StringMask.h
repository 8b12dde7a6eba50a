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

private:
    bool Matches(const char* text, size_t len) const;
};
