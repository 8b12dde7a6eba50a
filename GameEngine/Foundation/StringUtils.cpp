// Text helpers that work on whole lines.
#include "Foundation/StringUtils.h"

namespace StringUtils {

std::vector<String> SplitWords(const String& text, const String* delimiters) {
    std::vector<String> out;
    static const String kDefaultDelimiters(" \t\n\r");
    const String& delims = delimiters ? *delimiters : kDefaultDelimiters;
    String word;
    bool inWord = false;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;  // "" is a word, though empty
        } else if (delims.find(c) != String::npos) {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

}  // namespace StringUtils
