// The engine's byte string: std::string's storage with the engine's text helpers.
// Paths and names are plain bytes; case folding is ASCII only.
#pragma once

#include <string>
#include <string_view>

class String : public std::string {
public:
    static const String EmptyString;

    String() = default;
    String(const char* s) : std::string(s ? s : "") {}
    String(const char* s, size_t n) : std::string(s ? s : "", s ? n : 0) {}
    String(const std::string& s) : std::string(s) {}
    String(std::string&& s) : std::string(std::move(s)) {}
    String(std::string_view s) : std::string(s) {}
    String(size_t n, char c) : std::string(n, c) {}
    // Decimal text ("%d", "%lu", "%llu").
    explicit String(int v);
    explicit String(unsigned long v);
    explicit String(unsigned long long v);

    String& operator=(const char* s) { std::string::operator=(s ? s : ""); return *this; }
    String& operator=(const std::string& s) { std::string::operator=(s); return *this; }

    // Case-sensitive prefix and suffix tests; EndsWith is false when either string is empty.
    bool StartsWith(const String& prefix) const;
    bool EndsWith(const String& suffix) const;

    void ToLower();
    void ToUpper();
    String Lowered() const;
    bool IsEquivalentTo(const String& other) const;
    bool HasSubstringCaseInsensitive(const String& sub) const;

    // Paths: '\\' and '/' both separate folders. The extension is the text after
    // the last dot of the file-name part (a dot in a folder name does not count).
    String Extention() const;
    void SetExtention(const char* ext);
    void RemoveExtention();
    String FileName() const;
    String PathName() const;
    bool HasFilePath() const;
    void BackSlashesToForward();
    void ForwardToBackSlashes();
    void SpacesToUnderscores();

    void ReplaceAllOccurrences(const String& from, const String& to);
    void RemoveAllOccurrences(const String& chars);
    // Erases each span from the first begin marker through the first character of
    // the first end marker, while the begin marker comes first. With collapseSpaces
    // the blanks around a span shrink to one (two after a '.'), taken from before first.
    void RemoveDelimited(const String& begin, const String& end, bool collapseSpaces);
    void RemoveSurroundingWhitespace();

    static String Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

// Case-insensitive ordering, for maps keyed by resource names.
struct StringLessNoCase {
    bool operator()(const String& a, const String& b) const;
};
