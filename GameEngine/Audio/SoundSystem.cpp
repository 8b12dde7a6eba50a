#include "Audio/SoundSystem.h"

#include "Audio/Sound.h"

#include "Audio/Kit/AudioKitOutputs.h"
#include "Audio/SoundData.h"
#include "Audio/VoiceData.h"

#include "FileSystem/FileInterface.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/String.h"
#include "Foundation/TLSF.h"
#include "Foundation/iPhoneHeap.h"
#include "Game/GameEngine.h"
#include "Game/Platform.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

using namespace AudioKit;

namespace {

tlsf_t           sgSoundHeap = nullptr;
int              sgFmodAllocBytes = 0;
int              sgMaxFmodAllocBytes = 0;
bool             sbFModOutOfMemory = false;
CRITICAL_SECTION sgSoundHeapLock;
CRITICAL_SECTION sFmodCriticalSection;
bool             sbLocksMade = false;

// Without an output of the platform's the kit still runs its channels on
// the game's clock, so sounds end and their callbacks come.
double GameSeconds(void*) { return double(Metrics::mTotalTime); }
AudioKit::NullOutput sNullOutput(&GameSeconds, nullptr);

ReverbProperties Off() {
    ReverbProperties p = {};
    p.Environment = -1;
    p.Room = -10000;
    return p;
}

// Only "Off" has its numbers here; the kit has no reverb of its own, so the
// others stay data: their environment number and a moderate room level.
ReverbProperties Environment(int environment) {
    ReverbProperties p = {};
    p.Environment = environment;
    p.Room = -1000;
    return p;
}

}  // namespace

const SoundReverbPresetEntry SoundReverbPreset::msPresets[SoundReverbPreset::kCount] = {
    {"Off", Off()},
    {"Generic", Environment(0)},
    {"Padded Cell", Environment(1)},
    {"Room", Environment(2)},
    {"Bathroom", Environment(3)},
    {"Living Room", Environment(4)},
    {"Stone Room", Environment(5)},
    {"Auditorium", Environment(6)},
    {"Concert Hall", Environment(7)},
    {"Cave", Environment(8)},
    {"Arena", Environment(9)},
    {"Hangar", Environment(10)},
    {"Carpeted Hallway", Environment(11)},
    {"Hallway", Environment(12)},
    {"Stone Corridor", Environment(13)},
    {"Alley", Environment(14)},
    {"Forest", Environment(15)},
    {"City", Environment(16)},
    {"Mountains", Environment(17)},
    {"Quarry", Environment(18)},
    {"Plain", Environment(19)},
    {"Parking Lot", Environment(20)},
    {"Sewer Pipe", Environment(21)},
    {"Underwater", Environment(22)},
    {"Drugged", Environment(23)},
    {"Dizzy", Environment(24)},
    {"Psychotic", Environment(25)},
};

int  SoundSystem::GetAllocBytes() { return sgFmodAllocBytes; }
int  SoundSystem::GetMaxAllocBytes() { return sgMaxFmodAllocBytes; }
bool SoundSystem::IsOutOfMemory() { return sbFModOutOfMemory; }

// ---- Memory of the kit: the pool's TLSF heap, counted by block size.

void* SoundSystem::FmodAlloc(unsigned int size, unsigned int) {
    ScopedCriticalSection lock(&sgSoundHeapLock);
    void* p = sgSoundHeap ? tlsf_malloc(sgSoundHeap, size) : nullptr;
    if (!p) {
        sbFModOutOfMemory = true;
        return nullptr;
    }
    sgFmodAllocBytes += int(tlsf_block_size(p));
    if (sgFmodAllocBytes > sgMaxFmodAllocBytes) sgMaxFmodAllocBytes = sgFmodAllocBytes;
    return p;
}

void* SoundSystem::FmodRealloc(void* ptr, unsigned int size, unsigned int) {
    ScopedCriticalSection lock(&sgSoundHeapLock);
    if (!sgSoundHeap) {
        sbFModOutOfMemory = true;
        return nullptr;
    }
    if (ptr) sgFmodAllocBytes -= int(tlsf_block_size(ptr));
    void* p = tlsf_realloc(sgSoundHeap, ptr, size);
    if (p) {
        sgFmodAllocBytes += int(tlsf_block_size(p));
        if (sgFmodAllocBytes > sgMaxFmodAllocBytes) sgMaxFmodAllocBytes = sgFmodAllocBytes;
    } else if (size) {
        sbFModOutOfMemory = true;
    }
    return p;
}

void SoundSystem::FmodFree(void* ptr, unsigned int) {
    if (!ptr) return;
    ScopedCriticalSection lock(&sgSoundHeapLock);
    sgFmodAllocBytes -= int(tlsf_block_size(ptr));
    tlsf_free(sgSoundHeap, ptr);
}

Result SoundSystem::systemcallback(System*, int type, void*, void*) {
    if (type == eSystemCallback_MemoryAllocationFailed) {
        Platform::PrintDebugTextf("FMOD has run out of memory!\n");
        sbFModOutOfMemory = true;
    }
    return eResult_OK;
}

// ---- Default file access: the engine's file system.

Result SoundSystem::FMODFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**) {
    ScopedCriticalSection lock(&sFmodCriticalSection);
    *handle = nullptr;
    FileInterface* f = FileSysBase::pgFileSys ? FileSysBase::pgFileSys->OpenFile(String(name), 2, 1) : nullptr;
    if (!f) return eResult_FileNotFound;
    const int64_t size = f->FileSize();
    // The kit counts in 32 bits; a larger file is read as far as that goes.
    *filesize = size < 0 ? 0u : size > 0x7fffffff ? 0x7fffffffu : unsigned(size);
    *handle = f;
    return eResult_OK;
}

Result SoundSystem::FMODFileClose(void* handle, void*) {
    ScopedCriticalSection lock(&sFmodCriticalSection);
    if (handle && FileSysBase::pgFileSys) FileSysBase::pgFileSys->CloseFile(static_cast<FileInterface*>(handle));
    return eResult_OK;
}

Result SoundSystem::FMODFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*) {
    ScopedCriticalSection lock(&sFmodCriticalSection);
    *bytesread = 0;
    if (!handle) return eResult_OK;
    const int want = sizebytes > 0x7fffffff ? 0x7fffffff : int(sizebytes);
    const int got = static_cast<FileInterface*>(handle)->Read(static_cast<char*>(buffer), want);
    *bytesread = got > 0 ? unsigned(got) : 0u;
    return *bytesread == sizebytes ? eResult_OK : eResult_FileEOF;
}

Result SoundSystem::FMODFileSeek(void* handle, unsigned int pos, void*) {
    ScopedCriticalSection lock(&sFmodCriticalSection);
    if (handle) static_cast<FileInterface*>(handle)->Seek(int(pos > 0x7fffffff ? 0x7fffffff : pos), 0);
    return eResult_OK;
}

// ---- Life

bool SoundSystem::Initialize() {
    if (pFMODMem) return true;
    Debug_SetLevel(0);
    if (!sbLocksMade) {
        InitializeCriticalSection(&sgSoundHeapLock);
        InitializeCriticalSection(&sFmodCriticalSection);
        ::Sound::Initialize();
        sbLocksMade = true;
    }
    const long poolBytes = long(kPoolSize) + long(tlsf_overhead());
    pFMODMem = iPhoneHeap::AllocAligned(eHeapType_Default, poolBytes, 32);
    if (!pFMODMem) {
        ConsoleMessage(0, "Sound") << "SoundSystem::Initialize: no memory for the sound pool\n";
        return true;
    }
    {
        ScopedCriticalSection lock(&sgSoundHeapLock);
        sgSoundHeap = tlsf_create(pFMODMem, size_t(poolBytes));
        sgFmodAllocBytes = 0;
        sgMaxFmodAllocBytes = 0;
    }
    Memory_Initialize(&FmodAlloc, &FmodRealloc, &FmodFree);
    // The locks of the audio units (the sounds' channel lock comes with sounds).
    VoiceData::Initialize();
    SoundData::Initialize();
    // Names of sound files find their resource class by extension from now on.
    MetaClassDescription_Typed<SoundData>::GetMetaClassDescription();

    if (System::Create(&pSystem) != eResult_OK) {
        pSystem = nullptr;
        return true;
    }
    pSystem->setCallback(&systemcallback);
    pSystem->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, -1);
    pSystem->setSpeakerMode(1);
    pSystem->setSoftwareFormat(kMixRate, eFormat_PCM16, 0, 2, 1);
    GlobalMemObj<iPhoneHeap>::Get().mbExternalAlloc = 1;
    pSystem->init(24, 0, nullptr);
    GlobalMemObj<iPhoneHeap>::Get().mbExternalAlloc = 0;
    pSystem->setOutput(spOutput ? spOutput : &sNullOutput);

    pSystem->createChannelGroup("voice", &pVoiceGroup);
    pSystem->createChannelGroup("music", &pMusicGroup);
    pSystem->createChannelGroup("ambient", &pAmbientGroup);
    pSystem->createChannelGroup("sfx", &pSFXGroup);
    ChannelGroup* master = nullptr;
    if (pSystem->getMasterChannelGroup(&master) != eResult_OK || !master) return true;
    for (ChannelGroup* g : {pVoiceGroup, pMusicGroup, pAmbientGroup, pSFXGroup})
        if (g) master->addGroup(g);
    return true;
}

void SoundSystem::Update() {
    if (!pSystem) return;
    Debug_SetLevel(2);
    // An index past the table (the scene's setter lets any non-negative through) is "Off".
    int preset = GameEngine::mSceneReverb;
    if (preset < 0 || preset >= SoundReverbPreset::kCount) preset = 0;
    const ReverbProperties props = SoundReverbPreset::msPresets[preset].mProperties;
    pSystem->setReverbProperties(props);

    ChannelGroup* master = nullptr;
    if (pSystem->getMasterChannelGroup(&master) == eResult_OK && master)
        master->setVolume(GameEngine::mMixMaster * GameEngine::mUserMasterVolume * GameEngine::mSceneMaster);
    if (pVoiceGroup)
        pVoiceGroup->setVolume(GameEngine::mMixVoice * GameEngine::mUserVoiceVolume * GameEngine::mSceneVoice);
    if (pMusicGroup)
        pMusicGroup->setVolume(GameEngine::mMixMusic * GameEngine::mUserMusicVolume * GameEngine::mSceneMusic);
    if (pAmbientGroup)
        pAmbientGroup->setVolume(GameEngine::mMixAmbient * GameEngine::mUserAmbientVolume *
                                 GameEngine::mSceneAmbient);
    if (pSFXGroup) pSFXGroup->setVolume(GameEngine::mMixSFX * GameEngine::mUserSFXVolume * GameEngine::mSceneSFX);

    pSystem->update();
    ::Sound::UpdateSounds();
    SoundData::ManageMemory(sbFModOutOfMemory);
    sbFModOutOfMemory = false;
}

void SoundSystem::Mute(bool mute) {
    if (!pSystem) return;
    ChannelGroup* master = nullptr;
    if (pSystem->getMasterChannelGroup(&master) == eResult_OK && master) master->setMute(mute);
    // Muted, the loop stood still and nothing was mixed: that time is silence
    // for a clocked output, and what was paused plays on from where it stopped.
    if (!mute) (spOutput ? spOutput : &sNullOutput)->SkipToClock();
}

void SoundSystem::Shutdown() {
    Debug_SetLevel(1);
    if (pSystem) {
        // Sound data outlive the kit: their kit sounds go first.
        SoundData::ReleaseAllKitSounds();
        for (ChannelGroup** g : {&pVoiceGroup, &pMusicGroup, &pAmbientGroup, &pSFXGroup}) {
            if (*g) (*g)->release();
            *g = nullptr;
        }
        pSystem->release();
        pSystem = nullptr;
    }
    if (pFMODMem) {
        Memory_Initialize(nullptr, nullptr, nullptr);
        {
            ScopedCriticalSection lock(&sgSoundHeapLock);
            sgSoundHeap = nullptr;
        }
        iPhoneHeap::Free(pFMODMem);
        pFMODMem = nullptr;
    }
}
