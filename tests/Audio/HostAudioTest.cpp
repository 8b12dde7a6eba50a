// The run's audio outputs: SDL2 playback (on SDL's dummy driver here) and the
// headless WAV file clocked by the run's ticks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Audio/SoundSystem.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "Shell/HostAudio.h"

TEST(HostAudio, TheWavOutputFollowsTheTicksAndTheWindowUsesTheSoundCard) {
    const fs::path dir = QVTestTempDir("hostaudio");
    fs::create_directories(dir);
    const fs::path wav = dir / "run.wav";
    int ticks = 0;
    HostAudio_Start(true, wav.string(), &ticks, 1.0 / 60.0);
    ASSERT_TRUE(SoundSystem::Initialize());
    for (ticks = 1; ticks <= 12; ++ticks) SoundSystem::Update();
    SoundSystem::Shutdown();
    HostAudio_Stop();
    int rate = 0;
    EXPECT_EQ(ReadWavS16(wav, &rate).size(), 12u * 800u);
    EXPECT_EQ(rate, 48000);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ConsoleCapture console;
    HostAudio_Start(false, "", &ticks, 1.0 / 60.0);
    ASSERT_TRUE(SoundSystem::Initialize());
    SoundSystem::Update();
    SoundSystem::Shutdown();
    HostAudio_Stop();
    EXPECT_TRUE(console.lines.empty()) << console.lines.front();
    fs::remove_all(dir);
}
