// qvwbox: writes a walk-box file ("*.wbox") from a text description.
//   qvwbox IN.txt OUT.wbox
// The statements are listed at the top of WalkBoxText.h.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Containers/StdGlobals.h"
#include "FileSystem/FileiPhone.h"
#include "WalkBoxText.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvwbox IN.txt OUT.wbox\n");
        return 2;
    }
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
    FileiPhone::UseForMetaStreams();
    if (!SaveWalkBoxes(boxes, argv[2])) {
        std::fprintf(stderr, "qvwbox: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    std::printf("qvwbox: %s: %d triangles, %d vertices\n", argv[2], boxes.mTris.GetSize(), boxes.mVerts.GetSize());
    return 0;
}
