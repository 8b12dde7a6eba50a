// Wildcard matching for StringMask.
#include "Foundation/StringMask.h"

#include <cstring>

static inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool StringMask::operator==(const char* text) const {
    return text ? Matches(text, std::strlen(text)) : Matches("", 0);
}

// Greedy matching with one backtrack point: on a mismatch the last '*' takes
// one more character. Linear in practice, never exponential.
bool StringMask::Matches(const char* text, size_t len) const {
    const char* mask = data();
    const size_t mlen = size();
    size_t t = 0, m = 0;
    size_t starMask = npos, starText = 0;
    while (t < len) {
        if (m < mlen && mask[m] == '*') {
            starMask = m++;
            starText = t;
        } else if (m < mlen && (mask[m] == '?' ? text[t] != '.' : Fold(mask[m]) == Fold(text[t]))) {
            ++m;
            ++t;
        } else if (starMask != npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mlen && mask[m] == '*') ++m;
    return m == mlen;
}
