// Wildcard matching with single-star backtracking (linear in practice).
#include "Foundation/StringMask.h"

#include <cctype>

static bool SameLetter(char a, char b) {
    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
}

bool StringMask::Matches(const char* text) const {
    const char* p = c_str();
    const char* star = nullptr;   // last "*" seen in the pattern
    const char* resume = nullptr; // text position that star currently absorbs up to
    while (*text) {
        if (*p == '*') {
            star = p++;
            resume = text;
        } else if (*p && ((*p == '?' && *text != '.') || (*p != '?' && SameLetter(*p, *text)))) {
            ++p;
            ++text;
        } else if (star) {
            p = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}
