// The engine's single owner of the audio kit: a fixed memory pool for it,
// its file access through the engine's file system, the four channel groups,
// the per-frame volumes and reverb, mute and shutdown. All state is static.
#pragma once

#include "Audio/Kit/AudioKit.h"
#include "Scene/SoundReverbPreset.h"
#include "Foundation/CriticalSection.h"
#include "Foundation/Heap.h"

class SoundSystem {
public:
    // Always true; a second call while started does nothing.
    static bool Initialize();
    // Once per frame, after the frame's time has advanced.
    static void Update();
    static void Shutdown();
    // The master group's mute; nothing before start-up.
    static void Mute(bool mute);
    static int  GetMemPoolManageMemorySize() { return 0x540000; }

    // Sounds longer than this (seconds) stream unless their data asks to be preloaded.
    static constexpr float kStreamIfLongerThan = 0.5f;
    static constexpr int   kPoolSize = 0x700000;

    // Where the mix goes, chosen by the platform before start-up; without
    // one the kit mixes into nothing, clocked by the game's time.
    static void SetOutput(AudioKit::Output* output) { spOutput = output; }

    // Kit callbacks.
    static void* FmodAlloc(unsigned int size, unsigned int type);
    static void* FmodRealloc(void* ptr, unsigned int size, unsigned int type);
    static void  FmodFree(void* ptr, unsigned int type);
    static AudioKit::Result systemcallback(AudioKit::System* system, int type, void* data1, void* data2);
    static AudioKit::Result FMODFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle,
                                         void** userdata);
    static AudioKit::Result FMODFileClose(void* handle, void* userdata);
    static AudioKit::Result FMODFileRead(void* handle, void* buffer, unsigned int sizebytes,
                                         unsigned int* bytesread, void* userdata);
    static AudioKit::Result FMODFileSeek(void* handle, unsigned int pos, void* userdata);

    static inline AudioKit::System*       pSystem = nullptr;
    static inline AudioKit::ChannelGroup* pVoiceGroup = nullptr;
    static inline AudioKit::ChannelGroup* pMusicGroup = nullptr;
    static inline AudioKit::ChannelGroup* pAmbientGroup = nullptr;
    static inline AudioKit::ChannelGroup* pSFXGroup = nullptr;
    static inline void*                   pFMODMem = nullptr;

    // Read by tests and the memory policy.
    static int  GetAllocBytes();
    static int  GetMaxAllocBytes();
    static bool IsOutOfMemory();

private:
    static inline AudioKit::Output* spOutput = nullptr;
};

// One entry of SoundReverbPreset::msPresets.
struct SoundReverbPresetEntry {
    const char*                mName;
    AudioKit::ReverbProperties mProperties;
};
