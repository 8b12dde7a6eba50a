// The sound system as the engine's start-up, frame and suspension see it.
// Until audio is built it starts, updates and mutes nothing.
#pragma once

class SoundSystem {
public:
    static bool Initialize();
    static void Update();
    static void Shutdown();
    static void Mute(bool mute);
};
