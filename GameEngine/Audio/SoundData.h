// The resource of every sound file. It holds no audio itself: opened, it
// builds in place the back end its extension asks for ("vox" Speex voice,
// "aud" Vorbis behind a header, anything else read by the audio kit), which
// makes one kit sound. Open kit sounds form one least-recently-played list;
// idle ones are closed when the kit's memory runs high.
#pragma once

#include <cstdint>
#include <new>

#include <speex/speex_bits.h>

#include "Audio/Kit/AudioKit.h"
#include "Foundation/String.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/MetaOperationDescription.h"

class AudioData;
class HandleObjectInfo;
class Sound;
class SoundData;
class VoiceData;

class SoundDataImpl {
public:
    SoundDataImpl() = default;
    SoundDataImpl(const SoundDataImpl&) = delete;
    SoundDataImpl& operator=(const SoundDataImpl&) = delete;
    virtual ~SoundDataImpl();
    virtual void  Open(const String& name, const Flags& flags) = 0;
    // Seconds: the kit sound's length, 0 without one.
    virtual float GetLength();

    // Keeps a non-null kit sound and puts the back end at the back of the list.
    void SetFMODSound(AudioKit::Sound* sound);
    // Leaves the list, releases the kit sound.
    void ClearFMODSound();

    SoundDataImpl*   mpPrev = nullptr;
    SoundDataImpl*   mpNext = nullptr;
    SoundData*       mpOwner = nullptr;
    bool             mbStreaming = false;
    AudioKit::Sound* mpFMODSound = nullptr;
};

class SoundDataFmodImpl final : public SoundDataImpl {
public:
    void Open(const String& name, const Flags& flags) override;
};

class SoundDataAudImpl final : public SoundDataImpl {
public:
    ~SoundDataAudImpl() override;
    void Open(const String& name, const Flags& flags) override;
    AudioData* mpAudioData = nullptr;   // only in the first "aud" opened in the process

    // The payload offset every "aud" file is read at, -1 until the first one.
    static int  GetPayloadOffset();
    static void ResetPayloadOffsetForTests();
};

class SoundDataVoxImpl final : public SoundDataImpl {
public:
    ~SoundDataVoxImpl() override;
    void  Open(const String& name, const Flags& flags) override;
    float GetLength() override;

    VoiceData* mpVoiceData = nullptr;
    SpeexBits  mBits = {};
    void*      mpDecoder = nullptr;
    int        mLastPacket = -1;
    int64_t    mReadPosition = 0;   // bytes of decoded PCM

    static AudioKit::Result FMODVoxFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle,
                                            void** userdata);
    static AudioKit::Result FMODVoxFileClose(void* handle, void* userdata);
    static AudioKit::Result FMODVoxFileRead(void* handle, void* buffer, unsigned int sizebytes,
                                            unsigned int* bytesread, void* userdata);
    static AudioKit::Result FMODVoxFileSeek(void* handle, unsigned int pos, void* userdata);
};

class SoundData {
public:
    enum : uint32_t { eFlag_Preload = 1, eFlag_Stream = 2, eFlag_Busy = 4 };

    SoundData() = default;
    SoundData(const SoundData& other);
    SoundData& operator=(const SoundData&) = delete;
    ~SoundData();

    // The locks of the unit; called at audio start-up.
    static void Initialize();

    void SetData(const String& name) { mName = name; }
    const String& GetName() const { return mName; }
    void Open();
    void Close();
    AudioKit::Sound* GetFMODSound();
    float GetLength();
    bool IsOpen() const { return mpImpl != nullptr; }
    SoundDataImpl* GetImpl() const { return mpImpl; }

    // Channel accounting, under the sounds' channel lock. `voice`: the sound's
    // controller is a voice, whose data closes with its last channel. A channel
    // that was not counted (a stream played a third time) returns false and
    // must not be removed again, or the data would close under a playing channel.
    bool AddSoundChannel(Sound* sound);
    void RemoveSoundChannel(Sound* sound, bool voice);
    int  GetChannelCount() const { return mChannelCount; }

    // Closes idle sounds, least recently played first, while the kit holds
    // more than the managed size (all of them when forced); returns the bytes freed.
    static int ManageMemory(bool force);
    // The kit's allocated bytes as the policy reads them; tests replace it.
    static void SetMemoryStatsSource(int (*current)());
    // Open back ends holding a kit sound, least recently played first.
    static int            GetSoundObjectCount();
    // Releases every kit sound before the kit goes; the data stay open without one.
    static void ReleaseAllKitSounds();
    static SoundDataImpl* GetFirstSoundObject();

    static MetaOpResult MetaOperation_Load(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static constexpr const char* kStatsKeySounds = "Number of Sounds";
    static constexpr const char* kStatsKeySoundLength = "Sound Length";
    static constexpr const char* sPitch = "pitch";

    String            mName;
    Flags             mFlags;
    int               mCurrentPlayID = -1;
    HandleObjectInfo* mpCacheRecord = nullptr;

private:
    SoundDataImpl* mpImpl = nullptr;
    int            mChannelCount = 0;
    // Room for the largest back end, built in place on open.
    alignas(std::max_align_t) unsigned char mStorage[sizeof(SoundDataVoxImpl)];
};

// The name under which a sound exists: the name itself, else with the
// extension "vox", "aud", "wav" or "mid"; empty when none exists.
String _SoundDataName(const String& name);
