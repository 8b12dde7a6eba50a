// A span of a text by the index of its first and last character, and the
// marker-pair scan both dialog systems share: the spans from each begin
// marker to the end marker after it, markers included.
#pragma once

#include <strings.h>

#include <cstring>

#include "Foundation/String.h"

struct Range {
    int min = 0;
    int max = 0;
};

// Calls found(range) for each marked span of text in order. Markers match
// without regard to case and do not nest; a begin marker without a later end
// marker adds nothing. The end marker is looked for from the character after
// the begin marker's first, so an end marker overlapping the begin marker
// closes the span.
template <class Found>
void ForEachMarkedRange(const char* text, const char* begin, const char* end, Found found) {
    if (!text || !begin || !end) return;
    const size_t L = std::strlen(text), B = std::strlen(begin), E = std::strlen(end);
    bool inside = false;
    int start = 0;
    for (size_t i = 0; i < L; ++i) {
        if (!inside) {
            if (B && i + B <= L && strncasecmp(text + i, begin, B) == 0) {
                inside = true;
                start = (int)i;
            }
        } else if (E && i + E <= L && strncasecmp(text + i, end, E) == 0) {
            found(Range{start, (int)(i + E - 1)});
            inside = false;
        }
    }
}

// The text between the markers of a span found in text; empty when the
// markers overlap.
inline String MarkedRangeText(const String& text, const Range& range, const char* begin, const char* end) {
    const int n = (range.max + 1 - range.min) - (int)std::strlen(begin) - (int)std::strlen(end);
    return n > 0 ? String(text.substr((size_t)range.min + std::strlen(begin), (size_t)n)) : String();
}
