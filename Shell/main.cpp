// qvengine: the program that runs a game from its data folder.
#include <cstdio>
#include <cstring>

#include "Foundation/ConsoleBase.h"

int main(int argc, char** argv) {
    const char* data = "demo";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    }
    ConsoleMessage(1) << "qvengine: starting with game data \"" << data << "\"\n";
    ConsoleMessage(1) << "qvengine: exiting\n";
    return 0;
}
