// Text helpers that work on whole lines: splitting into words.
#pragma once

#include <utility>
#include <vector>

#include "Foundation/String.h"

namespace StringUtils {

// The words of text in order. Delimiters default to blank, TAB, LF and CR; a
// word in double or single quotes may hold them (the quotes are dropped).
std::vector<String> SplitWords(const String& text, const String* delimiters = nullptr);

// Appends the words of text to out (a DCArray<String>, or any array with Push_Back).
template <class Array>
void Tokenize(const String& text, Array& out, const String* delimiters = nullptr) {
    for (String& word : SplitWords(text, delimiters)) out.Push_Back(std::move(word));
}

}  // namespace StringUtils
