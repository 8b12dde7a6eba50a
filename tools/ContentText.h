// The plain-text sources of the content tools: one statement a line, words
// split at blanks, a word with blanks in "double quotes", '#' outside quotes
// starting a comment; and typed property keys, their value read by the
// engine's own text form of the type ("key NAME TYPE VALUE...").
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Containers/Set.h"
#include "ObjectModel/PropertySet.h"

namespace ContentText {

struct Line {
    int number = 0;
    std::vector<std::string> words;
};

// The statements of a text; false with the error when a quote is left open.
inline bool Split(const std::string& text, std::vector<Line>& lines, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    for (int n = 1; std::getline(in, raw); ++n) {
        Line line;
        line.number = n;
        std::string word;
        bool quoted = false, any = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (quoted) {
                if (c == '"') quoted = false;
                else word += c;
            } else if (c == '"') {
                quoted = any = true;
            } else if (c == '#') {
                break;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                if (any) line.words.push_back(word);
                word.clear();
                any = false;
            } else {
                word += c;
                any = true;
            }
        }
        if (quoted) {
            error = "line " + std::to_string(n) + ": a quote is not closed";
            return false;
        }
        if (any) line.words.push_back(word);
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
    return true;
}

inline bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The words from index first on, joined by single blanks.
inline std::string Rest(const Line& line, size_t first) {
    std::string s;
    for (size_t i = first; i < line.words.size(); ++i) s += (i > first ? " " : "") + line.words[i];
    return s;
}

inline bool Number(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0';
}

// Numbers from words[first] on, exactly count of them.
inline bool Numbers(const Line& line, size_t first, size_t count, float* out) {
    if (line.words.size() != first + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!Number(line.words[first + i], out[i])) return false;
    return true;
}

// Sets key name of the set to the value text read as type typeName (a
// registered type's name, e.g. float, String, Vector3, Handle<D3DMesh>); no
// value words leave the type's default; a set of texts ("Set<String>") takes
// its members as separate words.
inline bool SetKey(PropertySet& set, const std::string& name, const std::string& typeName,
                   const std::vector<std::string>& value, std::string& error) {
    const Symbol key(String(name.c_str()));
    if (typeName == "Set<String>") {
        Set<String> members;
        for (const std::string& w : value) members.insert(String(w.c_str()));
        set.SetKeyValue(key, members);
        return true;
    }
    MetaClassDescription* type = MetaClassDescription::FindMetaClassDescription(Symbol(String(typeName.c_str())));
    if (!type) {
        error = "unknown type \"" + typeName + "\"";
        return false;
    }
    set.CreateKey(key, type);
    if (value.empty()) return true;   // the type's own default
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) text += (i ? " " : "") + value[i];
    void* slot = set.GetBlindKeyValue(key, false);
    if (!slot || !PerformMeta_FromString(slot, type, String(text.c_str()))) {
        set.RemoveKey(key);
        error = "\"" + text + "\" is not a " + typeName;
        return false;
    }
    return true;
}

}  // namespace ContentText
