// Fuzzes the text readers of the math types and the file-name wildcard match:
// both take text from scripts and data files.
#include <cstddef>
#include <cstdint>

#include "Foundation/MathText.h"
#include "Foundation/StringMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String text(reinterpret_cast<const char*>(data), size);
    Vector3 v;
    Transform t;
    Color c;
    if (FromString(text, v)) {
        Vector3 back;
        if (!FromString(ToString(v), back)) __builtin_trap();
    }
    FromString(text, t);
    FromString(text, c);

    // The first line is the mask, the rest the name.
    const size_t nl = text.find('\n');
    if (nl != String::npos) {
        const StringMask mask(text.substr(0, nl));
        (void)(mask == String(text.substr(nl + 1)));
    }
    return 0;
}
