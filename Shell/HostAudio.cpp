#include "Shell/HostAudio.h"

#include "Audio/Kit/AudioKitOutputs.h"
#include "Audio/SoundSystem.h"
#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostAudioDevice.h"

namespace {

// The kit's mix goes to the host's sound card.
class DeviceOutput final : public AudioKit::Output {
public:
    explicit DeviceOutput(HostAudioDevice* device) : mpDevice(device) {}
    ~DeviceOutput() override { delete mpDevice; }
    int FramesWanted() override { return mpDevice->FramesWanted(); }
    void Write(const int16_t* frames, int count) override { mpDevice->Write(frames, count); }

private:
    HostAudioDevice* mpDevice;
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
        const char* error = "";
        if (HostAudioDevice* device = HostAudioDevice::Open(AudioKit::kMixRate, &error))
            spOutput = new DeviceOutput(device);
        else
            ConsoleMessage(0, "Sound") << "HostAudio_Start: no sound device (" << error << "), playing silently\n";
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

void HostAudio_SkipToClock() {
    if (spOutput) spOutput->SkipToClock();
}

void HostAudio_Stop() {
    SoundSystem::SetOutput(nullptr);
    delete spOutput;
    spOutput = nullptr;
}
