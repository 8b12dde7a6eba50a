// Comment and acting-command removal, and marker pairs.
#include "ClassicDialog/DialogUtils.h"

#include <cstring>
#include <strings.h>

void DialogUtils::RemoveAllComments(String& text) {
    text.RemoveDelimited("[", "]", true);
    text.RemoveDelimited("{", "}", true);
    text.RemoveSurroundingWhitespace();
}

void DialogUtils::FindMarkerPairs(const char* text, std::vector<Range>& ranges, const char* begin, const char* end) {
    ranges.clear();
    const size_t L = strlen(text);
    const size_t B = strlen(begin);
    const size_t E = strlen(end);
    bool inside = false;
    int start = 0;
    for (size_t i = 0; i < L; ++i) {
        if (!inside) {
            if (B && i + B <= L && strncasecmp(text + i, begin, B) == 0) {
                inside = true;
                start = (int)i;
            }
        } else if (E && i + E <= L && strncasecmp(text + i, end, E) == 0) {
            Range r;
            r.min = start;
            r.max = (int)(i + E - 1);
            ranges.push_back(r);
            inside = false;
        }
    }
}

void DialogUtils::RetrieveMarkedText(const String& text, std::vector<String>& out, const char* begin, const char* end,
                                     std::vector<Range>* ranges) {
    std::vector<Range> local;
    std::vector<Range>& r = ranges ? *ranges : local;
    FindMarkerPairs(text.c_str(), r, begin, end);
    out.clear();
    const int B = (int)strlen(begin);
    const int E = (int)strlen(end);
    for (const Range& range : r) {
        const int n = (range.max + 1 - range.min) - B - E;
        out.push_back(n > 0 ? String(text.substr((size_t)(range.min + B), (size_t)n)) : String());
    }
}
