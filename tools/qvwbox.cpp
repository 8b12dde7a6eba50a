// qvwbox: writes a walk-box file ("*.wbox") from a text description.
//   qvwbox IN.txt OUT.wbox
// The statements are listed at the top of WalkBoxText.h.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Containers/StdGlobals.h"
#include "ToolMetaIO.h"
#include "WalkBoxText.h"

static const char kUsage[] = "usage: qvwbox IN.txt OUT.wbox\n";

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvwbox", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvwbox", kUsage);
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "qvwbox: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    StdGlobals::Initialize();
    MetaStream::Initialize();
    WalkBoxes::RegisterTypes();
    WalkBoxes boxes;
    std::string error;
    if (!WalkBoxesFromText(text.str(), boxes, &error)) {
        std::fprintf(stderr, "qvwbox: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!ToolWriteMeta("qvwbox", argv[2], boxes)) return 1;
    std::printf("qvwbox: %s: %d triangles, %d vertices\n", argv[2], boxes.mTris.GetSize(), boxes.mVerts.GetSize());
    return 0;
}
