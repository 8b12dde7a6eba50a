#include "Platforms/Host/HostAudio.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "Audio/Kit/AudioKitOutputs.h"
#include "Audio/SoundSystem.h"
#include "Foundation/ConsoleBase.h"

namespace {

// SDL2 playback: the mix is queued on the device and kept about 100 ms ahead.
class SDLAudioOutput final : public AudioKit::Output {
public:
    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want = {};
        want.freq = AudioKit::kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        SDL_AudioSpec have = {};
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!mDevice) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }
    ~SDLAudioOutput() override {
        if (mDevice) {
            SDL_CloseAudioDevice(mDevice);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    int FramesWanted() override {
        const int queued = int(SDL_GetQueuedAudioSize(mDevice) / sizeof(int16_t));
        return std::max(0, kAhead - queued);
    }
    void Write(const int16_t* frames, int count) override {
        SDL_QueueAudio(mDevice, frames, Uint32(count * sizeof(int16_t)));
    }

private:
    static constexpr int kAhead = AudioKit::kMixRate / 10;
    SDL_AudioDeviceID mDevice = 0;
};

struct TickClock {
    const int* mpTicks = nullptr;
    double     mTickSeconds = 0;
    static double Seconds(void* user) {
        auto* c = static_cast<TickClock*>(user);
        return c->mpTicks ? *c->mpTicks * c->mTickSeconds : 0.0;
    }
};

TickClock               sClock;
AudioKit::Output*       spOutput = nullptr;

}  // namespace

void HostAudio_Start(bool headless, const String& wavPath, const int* ticks, double tickSeconds) {
    HostAudio_Stop();
    sClock.mpTicks = ticks;
    sClock.mTickSeconds = tickSeconds;
    if (!headless) {
        auto* sdl = new SDLAudioOutput;
        if (sdl->Open()) {
            spOutput = sdl;
        } else {
            ConsoleMessage(0, "Sound") << "HostAudio_Start: no sound device (" << SDL_GetError() << "), playing silently\n";
            delete sdl;
        }
    } else if (!wavPath.empty()) {
        auto* wav = new AudioKit::WavFileOutput(&TickClock::Seconds, &sClock);
        if (wav->Open(wavPath.c_str())) {
            spOutput = wav;
        } else {
            ConsoleMessage(0, "Sound") << "HostAudio_Start: cannot write " << wavPath << "\n";
            delete wav;
        }
    }
    SoundSystem::SetOutput(spOutput);
}

void HostAudio_Stop() {
    SoundSystem::SetOutput(nullptr);
    delete spOutput;
    spOutput = nullptr;
}
