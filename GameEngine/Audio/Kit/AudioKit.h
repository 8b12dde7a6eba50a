// The engine's own audio kit: a software mixer with 24 channels, channel
// groups, sounds decoded from WAV, raw PCM and Ogg Vorbis, and an output
// (sound card, WAV file or nothing). Calls answer result codes, never throw.
//
// Threads: the kit has none of its own. System::update() pulls the file
// callbacks of streams, mixes what the output asks for and then delivers
// channel callbacks, all on the calling thread, holding no kit lock while a
// callback runs. An output that plays in real time only takes finished blocks.
//
// Memory: every block the kit keeps comes from the memory callbacks (malloc
// when none are given). The Vorbis library's own decoder state is the one
// exception: it allocates by itself.
//
// Channel policy: 24 channels mix at once; a handle table of 64 holds the
// rest. When a 25th is played, the audible channel of lowest volume (the
// oldest among equals) becomes virtual: it stops being mixed and its callback
// gets VIRTUALVOICE with data1 = 1 at the next update. When all 64 handles are
// taken, play fails with eResult_ChannelAlloc. A stopped channel, or one whose
// END callback was delivered, answers eResult_InvalidHandle from then on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AudioKit {

enum Result : int {
    eResult_OK            = 0,
    eResult_BadParameter  = 1,   // only a value of our own; the others keep the kit's numbering
    eResult_ChannelAlloc  = 2,
    eResult_Format        = 19,
    eResult_FileEOF       = 22,
    eResult_FileNotFound  = 23,
    eResult_FileBad       = 24,
    eResult_Memory        = 35,
    eResult_InvalidHandle = 36,
    eResult_NotReady      = 37,
};

// Sound modes (bits).
enum : uint32_t {
    eMode_Default    = 0x0,
    eMode_LoopOff    = 0x1,
    eMode_LoopNormal = 0x2,
    eMode_CreateStream = 0x80,
    eMode_CreateSample = 0x100,
    eMode_OpenRaw    = 0x1000,
    eMode_LowMem     = 0x08000000,
};

enum SoundType : int { eSoundType_Unknown = 0, eSoundType_OggVorbis = 14, eSoundType_Raw = 15, eSoundType_Wav = 20 };
enum SoundFormat : int { eFormat_None = 0, eFormat_PCM8 = 1, eFormat_PCM16 = 2 };
enum ChannelCallbackType : int { eChannelCallback_End = 0, eChannelCallback_VirtualVoice = 1 };
enum SystemCallbackType : int { eSystemCallback_MemoryAllocationFailed = 1 };

constexpr int kMixRate = 48000;
constexpr int kMaxRealChannels = 24;
constexpr int kMaxChannelHandles = 64;

class System;
class Sound;
class ChannelGroup;

// A channel handle: a slot and the slot's generation when it was played.
struct Channel {
    System*  mpSystem = nullptr;
    uint32_t mId = 0;   // 0 is no channel
    explicit operator bool() const { return mId != 0; }

    Result setUserData(void* data);
    Result getUserData(void** data);
    using Callback = Result (*)(Channel channel, int type, void* data1, void* data2);
    Result setCallback(Callback cb);
    Result setLoopCount(int count);
    Result setChannelGroup(ChannelGroup* group);
    Result setReverbProperties(const struct ReverbChannelProperties& props);
    Result getReverbProperties(struct ReverbChannelProperties* props);
    Result getPosition(uint32_t* ms);
    Result setPosition(uint32_t ms);
    Result getVolume(float* volume);
    Result setVolume(float volume);
    Result getFrequency(float* hz);
    Result setFrequency(float hz);
    Result getPaused(bool* paused);
    Result setPaused(bool paused);
    Result isPlaying(bool* playing);
    Result isVirtual(bool* isVirtual);
    Result getCurrentSound(Sound** sound);
    Result stop();
};

// Memory callbacks; the type argument tells what the block is for (unused here).
using AllocCallback   = void* (*)(unsigned int size, unsigned int type);
using ReallocCallback = void* (*)(void* ptr, unsigned int size, unsigned int type);
using FreeCallback    = void (*)(void* ptr, unsigned int type);
// Sets the memory callbacks for every kit created after; null restores malloc.
Result Memory_Initialize(AllocCallback alloc, ReallocCallback realloc, FreeCallback free);
// Bytes the kit holds through the memory callbacks, and the highest value so far.
Result Memory_GetStats(int* current, int* max);
Result Debug_SetLevel(int level);

// File callbacks, as the engine hands them over.
using FileOpenCallback  = Result (*)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
using FileCloseCallback = Result (*)(void* handle, void* userdata);
using FileReadCallback  = Result (*)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
using FileSeekCallback  = Result (*)(void* handle, unsigned int pos, void* userdata);

using SystemCallback = Result (*)(System* system, int type, void* data1, void* data2);

// The reverb record of the system (31 four-byte fields).
struct ReverbProperties {
    int   Instance;
    int   Environment;
    float EnvSize, EnvDiffusion;
    int   Room, RoomHF, RoomLF;
    float DecayTime, DecayHFRatio, DecayLFRatio;
    int   Reflections;
    float ReflectionsDelay, ReflectionsPan[3];
    int   Reverb;
    float ReverbDelay, ReverbPan[3];
    float EchoTime, EchoDepth, ModulationTime, ModulationDepth, AirAbsorptionHF, HFReference, LFReference,
          RoomRolloffFactor, Diffusion, Density;
    unsigned int Flags;
};
static_assert(sizeof(ReverbProperties) == 124);

// The per-channel reverb record (19 four-byte fields).
struct ReverbChannelProperties {
    int   Direct, DirectHF, Room, RoomHF, Obstruction;
    float ObstructionLFRatio;
    int   Occlusion;
    float OcclusionLFRatio, OcclusionRoomRatio, OcclusionDirectRatio;
    int   Exclusion;
    float ExclusionLFRatio;
    int   OutsideVolumeHF;
    float DopplerFactor, RolloffFactor, RoomRolloffFactor, AirAbsorptionFactor;
    unsigned int Flags;
    void* ConnectionPoint;   // unused; keeps the record's field count
};

// Extra information for sound creation; fields left zero are not used.
struct CreateSoundExInfo {
    int          cbsize = sizeof(CreateSoundExInfo);
    unsigned int length = 0;
    unsigned int fileoffset = 0;
    int          numchannels = 0;
    int          defaultfrequency = 0;
    SoundFormat  format = eFormat_None;
    SoundType    suggestedsoundtype = eSoundType_Unknown;
    FileOpenCallback  useropen = nullptr;
    FileCloseCallback userclose = nullptr;
    FileReadCallback  userread = nullptr;
    FileSeekCallback  userseek = nullptr;
    const char*  dlsname = nullptr;
    void*        userdata = nullptr;
};

// Where the mix goes. FramesWanted() says how many 48 kHz mono frames to mix
// now; Write() takes them. Outputs are created by their owners and handed to
// System::setOutput, which does not own them.
class Output {
public:
    virtual ~Output() = default;
    virtual int  FramesWanted() = 0;
    virtual void Write(const int16_t* frames, int count) = 0;
    // The mix was held (nothing was mixed while the game loop stood still): an
    // output that follows a clock fills the time since its last write with
    // silence, so the next mix starts at the clock; a device needs nothing.
    virtual void SkipToClock() {}
};

class ChannelGroup {
public:
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result addGroup(ChannelGroup* child);
    Result release();
    const char* getName() const { return mName; }

    // The product of the volumes along the chain to the master, 0 when muted.
    float EffectiveVolume() const;

    // The kit's own state.
    System*       mpSystem = nullptr;
    ChannelGroup* mpParent = nullptr;
    float         mVolume = 1.0f;
    bool          mbMute = false;
    char          mName[32] = {};
};

class SoundSource;   // a decoder, internal

class Sound {
public:
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setLoopCount(int count);
    Result getLoopCount(int* count);
    Result getLength(uint32_t* ms);
    Result getDefaults(float* frequency);
    Result release();
    bool   IsStream() const { return mbStream; }

    // The kit's own state.
    System*      mpSystem = nullptr;
    SoundSource* mpSource = nullptr;   // the decoder of a stream, or null for a sample
    int16_t*     mpSamples = nullptr;  // a sample's mono PCM
    uint32_t     mFrames = 0;          // length in frames; 0 unknown
    int          mRate = 0;
    uint32_t     mMode = 0;
    int          mLoopCount = -1;
    bool         mbStream = false;
};

class System {
public:
    static Result Create(System** system);
    Result release();

    Result setCallback(SystemCallback cb);
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                         FileSeekCallback seek, int blockalign);
    Result setSpeakerMode(int mode);
    Result setSoftwareFormat(int rate, SoundFormat format, int outputChannels, int maxInputChannels, int resampler);
    Result init(int maxChannels, unsigned int flags, void* extra);
    // The output to mix into; null mixes nowhere (and mixes nothing).
    Result setOutput(Output* output);

    Result createSound(const char* name, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* name, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result playSound(Sound* sound, bool paused, Channel* channel);

    Result setReverbProperties(const ReverbProperties& props);
    Result getReverbProperties(ReverbProperties* props);
    Result update();

    // Channels currently mixed (not virtual, not paused counts too).
    int GetChannelsPlaying() const;

    // ---- internal
    struct Impl;
    Impl* mpImpl = nullptr;
    void* Alloc(size_t bytes);
    void  Free(void* p);
    void  ReportAllocFailure();
};

}  // namespace AudioKit
