// Text helpers that work on whole lines.
#include "Foundation/StringUtils.h"

#include "Containers/DCArray.h"

namespace StringUtils {

void Tokenize(const String& text, DCArray<String>& out, const String* delimiters) {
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
            if (inWord) out.Push_Back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.Push_Back(word);
}

}  // namespace StringUtils
