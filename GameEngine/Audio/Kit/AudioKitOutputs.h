// Outputs of the kit that need no device: a WAV file and nothing at all.
// Both are clocked: each update mixes the frames that the clock has moved on
// since the last one, so a run clocked by its frame loop mixes the same
// samples however fast it goes.
#pragma once

#include <cstdio>

#include "Audio/Kit/AudioKit.h"

namespace AudioKit {

// Seconds since the start of the run.
using OutputClock = double (*)(void* user);

class ClockedOutput : public Output {
public:
    ClockedOutput(OutputClock clock, void* user) : mClock(clock), mpUser(user) {}
    int FramesWanted() override;
    void Write(const int16_t*, int count) override { mWritten += count; }
    void SkipToClock() override;
    long long FramesWritten() const { return mWritten; }

protected:
    OutputClock mClock;
    void*       mpUser;
    long long   mWritten = 0;
};

// Mixes and discards.
class NullOutput final : public ClockedOutput {
public:
    using ClockedOutput::ClockedOutput;
};

// 48 kHz mono 16-bit WAV; the header is kept valid after every write, so the
// file is complete whenever the program stops.
class WavFileOutput final : public ClockedOutput {
public:
    WavFileOutput(OutputClock clock, void* user) : ClockedOutput(clock, user) {}
    ~WavFileOutput() override { Close(); }
    bool Open(const char* path);
    void Close();
    void Write(const int16_t* frames, int count) override;

private:
    void WriteHeader();
    std::FILE* mpFile = nullptr;
};

}  // namespace AudioKit
