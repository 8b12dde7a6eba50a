// String helpers: ASCII case folding and path splitting.
#include "Foundation/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

const String String::EmptyString;

static inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
static inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

String::String(int v) : std::string(std::to_string(v)) {}
String::String(unsigned long v) : std::string(std::to_string(v)) {}
String::String(unsigned long long v) : std::string(std::to_string(v)) {}

bool String::StartsWith(const String& prefix) const {
    return size() >= prefix.size() && compare(0, prefix.size(), prefix) == 0;
}

bool String::EndsWith(const String& suffix) const {
    if (empty() || suffix.empty()) return false;
    return size() >= suffix.size() && compare(size() - suffix.size(), suffix.size(), suffix) == 0;
}

void String::ToLower() { for (char& c : *this) c = LowerAscii(c); }
void String::ToUpper() { for (char& c : *this) c = UpperAscii(c); }

String String::Lowered() const {
    String s(*this);
    s.ToLower();
    return s;
}

bool String::IsEquivalentTo(const String& other) const {
    if (size() != other.size()) return false;
    for (size_t i = 0; i < size(); ++i)
        if (LowerAscii((*this)[i]) != LowerAscii(other[i])) return false;
    return true;
}

bool String::HasSubstringCaseInsensitive(const String& sub) const {
    return Lowered().find(sub.Lowered()) != npos;
}

// The last dot of the file-name part: a dot in a folder name is no extension.
static size_t ExtentionDot(const std::string& s) {
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos) return dot;
    const size_t sep = s.find_last_of("\\/");
    return (sep != std::string::npos && sep > dot) ? std::string::npos : dot;
}

String String::Extention() const {
    const size_t dot = ExtentionDot(*this);
    if (dot == npos) return String();
    return String(substr(dot + 1));
}

void String::SetExtention(const char* ext) {
    const size_t dot = ExtentionDot(*this);
    if (dot == npos) push_back('.');
    else erase(dot + 1);
    append(ext ? ext : "");
}

void String::RemoveExtention() {
    const size_t dot = ExtentionDot(*this);
    if (dot != npos) erase(dot);
}

String String::FileName() const {
    const size_t p = find_last_of("\\/");
    if (p == npos) return *this;
    return String(substr(p + 1));
}

String String::PathName() const {
    size_t p = find_last_of("\\/");
    if (p == npos) return String();
    return String(substr(0, p + 1));
}

bool String::HasFilePath() const { return find_first_of("\\/") != npos; }

void String::BackSlashesToForward() { for (char& c : *this) if (c == '\\') c = '/'; }
void String::ForwardToBackSlashes() { for (char& c : *this) if (c == '/') c = '\\'; }
void String::SpacesToUnderscores() { for (char& c : *this) if (c == ' ') c = '_'; }

void String::ReplaceAllOccurrences(const String& from, const String& to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = find(from, pos)) != npos) {
        replace(pos, from.size(), to);
        pos += to.size();
    }
}

void String::RemoveAllOccurrences(const String& chars) {
    std::string out;
    out.reserve(size());
    for (char c : *this)
        if (chars.find(c) == npos) out.push_back(c);
    assign(out);
}

void String::RemoveDelimited(const String& begin, const String& end, bool collapseSpaces) {
    for (;;) {
        size_t b = find(begin);
        size_t e = find(end);
        if (b == npos || e == npos || e <= b) return;
        size_t spanEnd = e + 1;  // through the end marker's first character
        if (collapseSpaces) {
            size_t before = 0;
            while (b >= before + 1 && (*this)[b - before - 1] == ' ') ++before;
            size_t keep = 1;
            if (b >= before + 1 && (*this)[b - before - 1] == '.') keep = 2;
            size_t after = 0;
            while (spanEnd + after < size() && (*this)[spanEnd + after] == ' ') ++after;
            size_t total = before + after;
            size_t excess = total > keep ? total - keep : 0;
            size_t fromBefore = excess < before ? excess : before;
            size_t fromAfter = excess - fromBefore;
            erase(spanEnd, fromAfter);
            erase(b - fromBefore, fromBefore + (spanEnd - b));
        } else {
            erase(b, spanEnd - b);
        }
    }
}

void String::RemoveSurroundingWhitespace() {
    const char* ws = " \t\r\n";
    size_t first = find_first_not_of(ws);
    if (first == npos) { clear(); return; }
    size_t last = find_last_not_of(ws);
    assign(substr(first, last - first + 1));
}

String String::Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    String out;
    if (n > 0) {
        out.resize((size_t)n);
        std::vsnprintf(out.data(), (size_t)n + 1, fmt, ap2);
    }
    va_end(ap2);
    return out;
}

bool StringLessNoCase::operator()(const String& a, const String& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y) return (unsigned char)x < (unsigned char)y;
    }
    return a.size() < b.size();
}
