// The sound card through SDL2: mono 16-bit frames queued on the device and
// kept about 100 ms ahead. The host knows nothing of the mix; whoever mixes
// asks how many frames are wanted and writes them.
#pragma once

#include <cstdint>

class HostAudioDevice {
public:
    // Null when no device opens; `error` then says why (SDL's message).
    static HostAudioDevice* Open(int rate, const char** error);
    ~HostAudioDevice();
    HostAudioDevice(const HostAudioDevice&) = delete;
    HostAudioDevice& operator=(const HostAudioDevice&) = delete;

    int  FramesWanted();
    void Write(const int16_t* frames, int count);

private:
    HostAudioDevice(uint32_t device, int rate) : mDevice(device), mAhead(rate / 10) {}
    uint32_t mDevice;
    int      mAhead;
};
