// Comment and acting-command removal, and marker pairs.
#include "ClassicDialog/DialogUtils.h"

void DialogUtils::RemoveAllComments(String& text) {
    text.RemoveDelimited("[", "]", true);
    text.RemoveDelimited("{", "}", true);
    text.RemoveSurroundingWhitespace();
}

void DialogUtils::FindMarkerPairs(const char* text, std::vector<Range>& ranges, const char* begin, const char* end) {
    ranges.clear();
    ForEachMarkedRange(text, begin, end, [&](const Range& r) { ranges.push_back(r); });
}

void DialogUtils::RetrieveMarkedText(const String& text, std::vector<String>& out, const char* begin, const char* end,
                                     std::vector<Range>* ranges) {
    std::vector<Range> local;
    std::vector<Range>& r = ranges ? *ranges : local;
    FindMarkerPairs(text.c_str(), r, begin, end);
    out.clear();
    for (const Range& range : r) out.push_back(MarkedRangeText(text, range, begin, end));
}
