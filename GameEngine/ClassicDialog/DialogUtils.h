// Text operations both dialog systems, subtitles and timed text share:
// removing director's comments and acting commands, and finding the texts
// between two markers.
#pragma once

#include <vector>

#include "Foundation/Range.h"
#include "Foundation/String.h"

class DialogUtils {
public:
    static void RemoveAllComments(String& text);
    static void FindMarkerPairs(const char* text, std::vector<Range>& ranges, const char* begin, const char* end);
    static void RetrieveMarkedText(const String& text, std::vector<String>& out, const char* begin, const char* end,
                                   std::vector<Range>* ranges = nullptr);
};
