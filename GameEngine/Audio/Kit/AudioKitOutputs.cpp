#include "Audio/Kit/AudioKitOutputs.h"

#include <cmath>
#include <cstdint>

namespace AudioKit {

int ClockedOutput::FramesWanted() {
    const double t = mClock ? mClock(mpUser) : 0.0;
    if (!(t > 0)) return 0;
    const long long target = (long long)std::llround(t * kMixRate);
    const long long want = target - mWritten;
    // One update mixes at most ten seconds; a stalled clock does not flood the file.
    if (want <= 0) return 0;
    return want > 10LL * kMixRate ? 10 * kMixRate : int(want);
}

void ClockedOutput::SkipToClock() {
    static const int16_t kSilence[4096] = {};
    for (int want; (want = FramesWanted()) > 0;) Write(kSilence, want < 4096 ? want : 4096);
}

bool WavFileOutput::Open(const char* path) {
    Close();
    mpFile = std::fopen(path, "wb");
    if (!mpFile) return false;
    mWritten = 0;
    WriteHeader();
    return true;
}

void WavFileOutput::Close() {
    if (!mpFile) return;
    WriteHeader();
    std::fclose(mpFile);
    mpFile = nullptr;
}

static void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
static void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

void WavFileOutput::WriteHeader() {
    const uint32_t data = uint32_t(mWritten * 2);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    Put32(h + 4, 36 + data);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 1);
    Put32(h + 24, kMixRate);
    Put32(h + 28, kMixRate * 2);
    Put16(h + 32, 2);
    Put16(h + 34, 16);
    h[36] = 'd'; h[37] = 'a'; h[38] = 't'; h[39] = 'a';
    Put32(h + 40, data);
    std::fseek(mpFile, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, mpFile);
    std::fseek(mpFile, 0, SEEK_END);
}

void WavFileOutput::Write(const int16_t* frames, int count) {
    if (mpFile && count > 0) {
        std::fwrite(frames, sizeof(int16_t), size_t(count), mpFile);
        mWritten += count;
        WriteHeader();
    } else {
        mWritten += count;
    }
}

}  // namespace AudioKit
