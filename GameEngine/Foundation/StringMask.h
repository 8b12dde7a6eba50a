// A wildcard pattern: "*" matches any run of characters, "?" any one
// character except ".", and letters compare ignoring case.
#pragma once

#include "Foundation/String.h"

class StringMask : public String {
public:
    using String::String;
    StringMask(const String& s) : String(s) {}

    bool operator==(const String& text) const { return Matches(text.c_str()); }
    bool operator==(const char* text) const { return Matches(text ? text : ""); }

private:
    bool Matches(const char* text) const;
};
