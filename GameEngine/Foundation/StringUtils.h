// Text helpers that work on whole lines: splitting into words.
#pragma once

#include "Foundation/String.h"

template <class T> class DCArray;

namespace StringUtils {

// Appends the words of text to out. Delimiters default to blank, TAB, LF and
// CR; a word in double or single quotes may hold them (the quotes are dropped).
void Tokenize(const String& text, DCArray<String>& out, const String* delimiters = nullptr);

}  // namespace StringUtils
