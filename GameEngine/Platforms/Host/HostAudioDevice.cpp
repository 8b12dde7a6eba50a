#include "Platforms/Host/HostAudioDevice.h"

#include <SDL.h>

#include <algorithm>

HostAudioDevice* HostAudioDevice::Open(int rate, const char** error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want = {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have = {};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return new HostAudioDevice(device, rate);
}

HostAudioDevice::~HostAudioDevice() {
    SDL_CloseAudioDevice(mDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int HostAudioDevice::FramesWanted() {
    const int queued = int(SDL_GetQueuedAudioSize(mDevice) / sizeof(int16_t));
    return std::max(0, mAhead - queued);
}

void HostAudioDevice::Write(const int16_t* frames, int count) {
    SDL_QueueAudio(mDevice, frames, Uint32(count * sizeof(int16_t)));
}
