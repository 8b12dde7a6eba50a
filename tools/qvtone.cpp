// Writes a sine tone as a 16-bit mono PCM WAV, a stand-in voice for the demo
// and tests:  qvtone OUT.wav FREQUENCY SECONDS [RATE] [--volume V]
// V (above 0, at most 1) is the peak as a share of full scale; 0.366 by default.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ToolIO.h"

static const char kUsage[] = "usage: qvtone OUT.wav FREQUENCY SECONDS [RATE] [--volume V]\n";

static void U32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
static void U16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvtone", kUsage, {"--volume"}); rc >= 0) return rc;
    double volume = 12000.0 / 32767.0;
    if (argc >= 3 && std::strcmp(argv[argc - 2], "--volume") == 0) {
        volume = std::atof(argv[argc - 1]);
        if (!(volume > 0.0) || volume > 1.0) return ToolUsage("qvtone", kUsage, "bad volume", argv[argc - 1]);
        argc -= 2;
    }
    if (argc < 4 || argc > 5) return ToolUsage("qvtone", kUsage);
    const double frequency = std::atof(argv[2]), seconds = std::atof(argv[3]);
    const uint32_t rate = argc == 5 ? uint32_t(std::atoi(argv[4])) : 48000u;
    if (!(frequency > 0.0) || !(seconds > 0.0) || seconds > 60.0 || rate < 8000 || rate > 192000) {
        std::fprintf(stderr, "qvtone: frequency and seconds (up to 60) must be positive, the rate 8000 to 192000\n");
        return 2;
    }
    const uint32_t frames = uint32_t(seconds * rate);
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    U32(b, 36 + frames * 2);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    U32(b, 16);
    U16(b, 1);
    U16(b, 1);
    U32(b, rate);
    U32(b, rate * 2);
    U16(b, 2);
    U16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    U32(b, frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        U16(b, uint16_t(int16_t(std::lround(32767.0 * volume * std::sin(2.0 * M_PI * frequency * i / rate)))));
    return ToolWriteFile("qvtone", argv[1], b.data(), b.size()) ? 0 : 1;
}
