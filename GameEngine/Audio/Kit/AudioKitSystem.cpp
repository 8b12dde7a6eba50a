// The kit's system, sounds, channels and groups, and its mixer: each channel
// reads its source into a window of frames and is resampled linearly to
// 48 kHz mono, scaled by its volume and the volumes along its group chain.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Audio/Kit/AudioKit.h"
#include "Audio/Kit/AudioKitSource.h"

namespace AudioKit {

namespace {

AllocCallback   gAlloc = nullptr;
ReallocCallback gRealloc = nullptr;
FreeCallback    gFree = nullptr;
std::atomic<int> gBytes{0};
std::atomic<int> gMaxBytes{0};

// Each block carries its size in front so that the statistics are exact.
constexpr size_t kHeader = 16;

void* RawAlloc(size_t bytes) {
    if (bytes > 0x7fffffff - kHeader) return nullptr;
    const unsigned int total = unsigned(bytes + kHeader);
    void* p = gAlloc ? gAlloc(total, 0) : std::malloc(total);
    if (!p) return nullptr;
    *static_cast<size_t*>(p) = bytes;
    const int now = gBytes += int(bytes);
    int max = gMaxBytes.load();
    while (now > max && !gMaxBytes.compare_exchange_weak(max, now)) {}
    return static_cast<char*>(p) + kHeader;
}

void RawFree(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    gBytes -= int(*static_cast<size_t*>(block));
    if (gFree) gFree(block, 0);
    else std::free(block);
}

// Standard C files, for a kit that was given no file callbacks.
Result StdOpen(const char* name, int, unsigned int* size, void** handle, void**) {
    FILE* f = std::fopen(name, "rb");
    if (!f) return eResult_FileNotFound;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    *size = n > 0 && n < 0x7fffffffL ? unsigned(n) : 0;
    *handle = f;
    return eResult_OK;
}
Result StdClose(void* handle, void*) {
    if (handle) std::fclose(static_cast<FILE*>(handle));
    return eResult_OK;
}
Result StdRead(void* handle, void* buffer, unsigned int n, unsigned int* got, void*) {
    *got = unsigned(std::fread(buffer, 1, n, static_cast<FILE*>(handle)));
    return *got == n ? eResult_OK : eResult_FileEOF;
}
Result StdSeek(void* handle, unsigned int pos, void*) {
    return std::fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) ? eResult_FileBad : eResult_OK;
}

constexpr int kWindow = 2048;   // source frames a channel holds ahead
constexpr int kBlock = 512;     // output frames mixed at a time

struct ChannelSlot {
    enum State { eFree, ePlaying, eEnded };
    uint32_t      mGeneration = 1;
    State         mState = eFree;
    Sound*        mpSound = nullptr;
    ChannelGroup* mpGroup = nullptr;
    void*         mpUserData = nullptr;
    Channel::Callback mCallback = nullptr;
    float    mVolume = 1.0f;
    float    mFrequency = 0;
    bool     mbPaused = false;
    bool     mbVirtual = false;
    int      mLoopCount = 0;      // loops left: -1 forever
    uint64_t mStartOrder = 0;
    // Playhead: frame mIndex of the window plus a 32-bit fraction.
    uint32_t mIndex = 0;
    uint32_t mFrac = 0;
    int      mWinLen = 0;
    uint32_t mReadFrame = 0;      // sound frame of the next frame to come into the window
    bool     mbSourceDone = false;
    ReverbChannelProperties mReverb = {};
    int16_t  mWindow[kWindow];
};

struct Event {
    uint32_t mId;
    int      mType;
};

}  // namespace

struct System::Impl {
    SystemCallback    mCallback = nullptr;
    FileOpenCallback  mOpen = &StdOpen;
    FileCloseCallback mClose = &StdClose;
    FileReadCallback  mRead = &StdRead;
    FileSeekCallback  mSeek = &StdSeek;
    Output*           mpOutput = nullptr;
    ChannelGroup      mMaster;
    ReverbProperties  mReverb = {};
    bool              mbInit = false;
    int               mMaxChannels = kMaxRealChannels;
    uint64_t          mStartCounter = 0;
    ChannelSlot       mSlots[kMaxChannelHandles];
    Event             mEvents[kMaxChannelHandles * 2];
    int               mEventCount = 0;
    float             mMix[kBlock];
    int16_t           mOut[kBlock];
};

void* System::Alloc(size_t bytes) {
    void* p = RawAlloc(bytes);
    if (!p) ReportAllocFailure();
    return p;
}
void System::Free(void* p) { RawFree(p); }
void System::ReportAllocFailure() {
    if (mpImpl && mpImpl->mCallback) mpImpl->mCallback(this, eSystemCallback_MemoryAllocationFailed, nullptr, nullptr);
}

Result Memory_Initialize(AllocCallback alloc, ReallocCallback realloc, FreeCallback free) {
    if ((alloc == nullptr) != (free == nullptr)) return eResult_BadParameter;
    gAlloc = alloc;
    gRealloc = realloc;
    gFree = free;
    return eResult_OK;
}

Result Memory_GetStats(int* current, int* max) {
    if (current) *current = gBytes.load();
    if (max) *max = gMaxBytes.load();
    return eResult_OK;
}

Result Debug_SetLevel(int) { return eResult_OK; }

// ---- System

Result System::Create(System** system) {
    if (!system) return eResult_BadParameter;
    *system = nullptr;
    void* mem = RawAlloc(sizeof(System));
    if (!mem) return eResult_Memory;
    System* s = new (mem) System;
    void* impl = RawAlloc(sizeof(Impl));
    if (!impl) {
        RawFree(mem);
        return eResult_Memory;
    }
    s->mpImpl = new (impl) Impl;
    s->mpImpl->mMaster.mpSystem = s;
    std::strcpy(s->mpImpl->mMaster.mName, "master");
    *system = s;
    return eResult_OK;
}

Result System::release() {
    for (ChannelSlot& c : mpImpl->mSlots) c.mState = ChannelSlot::eFree;
    mpImpl->~Impl();
    RawFree(mpImpl);
    this->~System();
    RawFree(this);
    return eResult_OK;
}

Result System::setCallback(SystemCallback cb) {
    mpImpl->mCallback = cb;
    return eResult_OK;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int) {
    if (open && read && seek) {
        mpImpl->mOpen = open;
        mpImpl->mClose = close;
        mpImpl->mRead = read;
        mpImpl->mSeek = seek;
    } else {
        mpImpl->mOpen = &StdOpen;
        mpImpl->mClose = &StdClose;
        mpImpl->mRead = &StdRead;
        mpImpl->mSeek = &StdSeek;
    }
    return eResult_OK;
}

// The mix is always 48 kHz mono 16-bit with linear resampling.
Result System::setSpeakerMode(int) { return eResult_OK; }
Result System::setSoftwareFormat(int rate, SoundFormat format, int, int, int) {
    return rate == kMixRate && format == eFormat_PCM16 ? eResult_OK : eResult_Format;
}

Result System::init(int maxChannels, unsigned int, void*) {
    if (maxChannels < 1) return eResult_BadParameter;
    mpImpl->mMaxChannels = maxChannels < kMaxRealChannels ? maxChannels : kMaxRealChannels;
    mpImpl->mbInit = true;
    return eResult_OK;
}

Result System::setOutput(Output* output) {
    mpImpl->mpOutput = output;
    return eResult_OK;
}

Result System::getMasterChannelGroup(ChannelGroup** group) {
    if (!group) return eResult_BadParameter;
    *group = &mpImpl->mMaster;
    return eResult_OK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group) {
    if (!group) return eResult_BadParameter;
    *group = nullptr;
    void* mem = Alloc(sizeof(ChannelGroup));
    if (!mem) return eResult_Memory;
    auto* g = new (mem) ChannelGroup;
    g->mpSystem = this;
    g->mpParent = &mpImpl->mMaster;
    std::snprintf(g->mName, sizeof g->mName, "%s", name ? name : "");
    *group = g;
    return eResult_OK;
}

Result System::setReverbProperties(const ReverbProperties& props) {
    mpImpl->mReverb = props;
    return eResult_OK;
}
Result System::getReverbProperties(ReverbProperties* props) {
    if (!props) return eResult_BadParameter;
    *props = mpImpl->mReverb;
    return eResult_OK;
}

Result System::createStream(const char* name, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound) {
    return createSound(name, (mode | eMode_CreateStream) & ~uint32_t(eMode_CreateSample), exinfo, sound);
}

Result System::createSound(const char* name, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound) {
    if (!sound || !name) return eResult_BadParameter;
    *sound = nullptr;
    if (!mpImpl->mbInit) return eResult_NotReady;
    const bool userFiles = exinfo && exinfo->useropen && exinfo->userread && exinfo->userseek;
    KitFile file;
    Result r = userFiles ? file.Open(name, exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek,
                                     exinfo->fileoffset)
                         : file.Open(name, mpImpl->mOpen, mpImpl->mClose, mpImpl->mRead, mpImpl->mSeek,
                                     exinfo ? exinfo->fileoffset : 0);
    if (r != eResult_OK) return r;
    SoundSource* src = nullptr;
    r = CreateSource(this, file, mode, exinfo, &src);
    if (r != eResult_OK) {
        file.Close();
        return r;
    }
    void* mem = Alloc(sizeof(Sound));
    if (!mem) {
        DestroySource(this, src);
        return eResult_Memory;
    }
    Sound* s = new (mem) Sound;
    s->mpSystem = this;
    s->mRate = src->mRate;
    s->mFrames = src->mFrames;
    s->mMode = mode;
    s->mbStream = (mode & eMode_CreateStream) != 0;
    if (s->mbStream) {
        s->mpSource = src;
    } else {
        // A sample is decoded whole, now, on the caller's thread.
        if (s->mFrames) {
            s->mpSamples = static_cast<int16_t*>(Alloc(size_t(s->mFrames) * sizeof(int16_t)));
            if (!s->mpSamples) {
                DestroySource(this, src);
                s->~Sound();
                Free(s);
                return eResult_Memory;
            }
            s->mFrames = uint32_t(src->Read(s->mpSamples, int(s->mFrames)));
        }
        DestroySource(this, src);
    }
    *sound = s;
    return eResult_OK;
}

namespace {

ChannelSlot* Find(System::Impl* impl, uint32_t id) {
    if (!impl || !id) return nullptr;
    const uint32_t slot = id & 0xff;
    if (slot >= uint32_t(kMaxChannelHandles)) return nullptr;
    ChannelSlot& c = impl->mSlots[slot];
    if (c.mState == ChannelSlot::eFree || c.mGeneration != id >> 8) return nullptr;
    return &c;
}

void FreeSlot(ChannelSlot& c) {
    c.mState = ChannelSlot::eFree;
    c.mpSound = nullptr;
    c.mCallback = nullptr;
    c.mpUserData = nullptr;
    if (++c.mGeneration >= 0xffffff) c.mGeneration = 1;
}

float Gain(const ChannelSlot& c) { return c.mVolume * (c.mpGroup ? c.mpGroup->EffectiveVolume() : 1.0f); }

// Fills the window from the channel's sound, looping as the loop count says.
void Refill(ChannelSlot& c) {
    // Keep the frame under the playhead and everything after it.
    const int keep = c.mWinLen - int(c.mIndex);
    if (keep > 0 && c.mIndex) std::memmove(c.mWindow, c.mWindow + c.mIndex, size_t(keep) * sizeof(int16_t));
    c.mWinLen = keep > 0 ? keep : 0;
    c.mIndex = 0;
    Sound* s = c.mpSound;
    const bool loops = (s->mMode & eMode_LoopNormal) != 0;
    while (c.mWinLen < kWindow && !c.mbSourceDone) {
        const int want = kWindow - c.mWinLen;
        int got = 0;
        if (s->mpSource) {
            got = s->mpSource->Read(c.mWindow + c.mWinLen, want);
        } else if (c.mReadFrame < s->mFrames) {
            got = int(s->mFrames - c.mReadFrame) < want ? int(s->mFrames - c.mReadFrame) : want;
            std::memcpy(c.mWindow + c.mWinLen, s->mpSamples + c.mReadFrame, size_t(got) * sizeof(int16_t));
        }
        c.mWinLen += got;
        c.mReadFrame += uint32_t(got);
        if (got < want) {
            if (loops && c.mLoopCount != 0 && s->mFrames) {
                if (c.mLoopCount > 0) --c.mLoopCount;
                c.mReadFrame = 0;
                if (s->mpSource && !s->mpSource->Seek(0)) c.mbSourceDone = true;
            } else {
                c.mbSourceDone = true;
            }
        }
    }
}

// Mixes `n` frames of one channel into `mix`; false when the channel ended.
bool MixChannel(ChannelSlot& c, float* mix, int n) {
    const float gain = Gain(c);
    const uint64_t step = uint64_t(double(c.mFrequency) / kMixRate * 4294967296.0);
    for (int k = 0; k < n; ++k) {
        if (c.mIndex + 1 >= uint32_t(c.mWinLen) && !c.mbSourceDone) Refill(c);
        if (c.mIndex >= uint32_t(c.mWinLen)) return false;
        const int a = c.mWindow[c.mIndex];
        const int b = c.mIndex + 1 < uint32_t(c.mWinLen) ? c.mWindow[c.mIndex + 1] : 0;
        const float v = float(a) + float(b - a) * (float(c.mFrac) * (1.0f / 4294967296.0f));
        mix[k] += v * gain;
        const uint64_t pos = uint64_t(c.mFrac) + step;
        c.mFrac = uint32_t(pos);
        c.mIndex += uint32_t(pos >> 32);
    }
    return true;
}

}  // namespace

int System::GetChannelsPlaying() const {
    int n = 0;
    for (const ChannelSlot& c : mpImpl->mSlots)
        if (c.mState == ChannelSlot::ePlaying && !c.mbVirtual) ++n;
    return n;
}

Result System::playSound(Sound* sound, bool paused, Channel* channel) {
    if (!sound || !channel) return eResult_BadParameter;
    *channel = Channel();
    Impl* impl = mpImpl;
    // A stream has one decoder: playing it again takes it from its channel.
    if (sound->mpSource)
        for (ChannelSlot& c : impl->mSlots)
            if (c.mState != ChannelSlot::eFree && c.mpSound == sound) FreeSlot(c);
    int freeSlot = -1, real = 0;
    for (int i = 0; i < kMaxChannelHandles; ++i) {
        ChannelSlot& c = impl->mSlots[i];
        if (c.mState == ChannelSlot::eFree) {
            if (freeSlot < 0) freeSlot = i;
        } else if (c.mState == ChannelSlot::ePlaying && !c.mbVirtual) {
            ++real;
        }
    }
    if (freeSlot < 0) return eResult_ChannelAlloc;
    if (real >= impl->mMaxChannels) {
        ChannelSlot* victim = nullptr;
        for (ChannelSlot& c : impl->mSlots) {
            if (c.mState != ChannelSlot::ePlaying || c.mbVirtual) continue;
            if (!victim || Gain(c) < Gain(*victim) ||
                (Gain(c) == Gain(*victim) && c.mStartOrder < victim->mStartOrder))
                victim = &c;
        }
        if (victim) {
            victim->mbVirtual = true;
            if (impl->mEventCount < int(sizeof impl->mEvents / sizeof impl->mEvents[0]))
                impl->mEvents[impl->mEventCount++] = {
                    victim->mGeneration << 8 | uint32_t(victim - impl->mSlots), eChannelCallback_VirtualVoice};
        }
    }
    if (sound->mpSource && !sound->mpSource->Seek(0)) return eResult_FileBad;
    ChannelSlot& c = impl->mSlots[freeSlot];
    c.mState = ChannelSlot::ePlaying;
    c.mpSound = sound;
    c.mpGroup = &impl->mMaster;
    c.mpUserData = nullptr;
    c.mCallback = nullptr;
    c.mVolume = 1.0f;
    c.mFrequency = float(sound->mRate);
    c.mbPaused = paused;
    c.mbVirtual = false;
    c.mLoopCount = sound->mLoopCount;
    c.mStartOrder = ++impl->mStartCounter;
    c.mIndex = 0;
    c.mFrac = 0;
    c.mWinLen = 0;
    c.mReadFrame = 0;
    c.mbSourceDone = false;
    c.mReverb = {};
    channel->mpSystem = this;
    channel->mId = c.mGeneration << 8 | uint32_t(freeSlot);
    return eResult_OK;
}

Result System::update() {
    Impl* impl = mpImpl;
    if (impl->mpOutput) {
        int frames = impl->mpOutput->FramesWanted();
        while (frames > 0) {
            const int n = frames < kBlock ? frames : kBlock;
            std::memset(impl->mMix, 0, sizeof(float) * size_t(n));
            for (int i = 0; i < kMaxChannelHandles; ++i) {
                ChannelSlot& c = impl->mSlots[i];
                if (c.mState != ChannelSlot::ePlaying || c.mbPaused || c.mbVirtual) continue;
                if (!MixChannel(c, impl->mMix, n)) {
                    c.mState = ChannelSlot::eEnded;
                    if (impl->mEventCount < int(sizeof impl->mEvents / sizeof impl->mEvents[0]))
                        impl->mEvents[impl->mEventCount++] = {c.mGeneration << 8 | uint32_t(i), eChannelCallback_End};
                }
            }
            for (int k = 0; k < n; ++k) {
                const float v = impl->mMix[k];
                const float r = v >= 0 ? v + 0.5f : v - 0.5f;
                impl->mOut[k] = int16_t(r > 32767.f ? 32767 : r < -32768.f ? -32768 : int(r));
            }
            impl->mpOutput->Write(impl->mOut, n);
            frames -= n;
        }
    }
    // Callbacks run last, with nothing of the kit held: they may call back in.
    Event events[sizeof impl->mEvents / sizeof impl->mEvents[0]];
    const int count = impl->mEventCount;
    std::memcpy(events, impl->mEvents, sizeof(Event) * size_t(count));
    impl->mEventCount = 0;
    for (int e = 0; e < count; ++e) {
        ChannelSlot* c = Find(impl, events[e].mId);
        if (!c) continue;
        Channel ch;
        ch.mpSystem = this;
        ch.mId = events[e].mId;
        if (c->mCallback)
            c->mCallback(ch, events[e].mType, reinterpret_cast<void*>(intptr_t(events[e].mType == 1 ? 1 : 0)),
                         nullptr);
        // An ended channel is gone once it has been told.
        c = Find(impl, events[e].mId);
        if (c && events[e].mType == eChannelCallback_End) FreeSlot(*c);
    }
    return eResult_OK;
}

// ---- Sound

Result Sound::setMode(uint32_t mode) {
    mMode = (mMode & ~uint32_t(eMode_LoopOff | eMode_LoopNormal)) | (mode & (eMode_LoopOff | eMode_LoopNormal));
    return eResult_OK;
}
Result Sound::getMode(uint32_t* mode) {
    if (!mode) return eResult_BadParameter;
    *mode = mMode;
    return eResult_OK;
}
Result Sound::setLoopCount(int count) {
    if (count < -1) return eResult_BadParameter;
    mLoopCount = count;
    return eResult_OK;
}
Result Sound::getLoopCount(int* count) {
    if (!count) return eResult_BadParameter;
    *count = mLoopCount;
    return eResult_OK;
}
Result Sound::getLength(uint32_t* ms) {
    if (!ms) return eResult_BadParameter;
    *ms = mRate > 0 ? uint32_t(uint64_t(mFrames) * 1000 / uint64_t(mRate)) : 0;
    return eResult_OK;
}
Result Sound::getDefaults(float* frequency) {
    if (!frequency) return eResult_BadParameter;
    *frequency = float(mRate);
    return eResult_OK;
}
Result Sound::release() {
    System* sys = mpSystem;
    for (ChannelSlot& c : sys->mpImpl->mSlots)
        if (c.mState != ChannelSlot::eFree && c.mpSound == this) FreeSlot(c);
    DestroySource(sys, mpSource);
    sys->Free(mpSamples);
    this->~Sound();
    sys->Free(this);
    return eResult_OK;
}

// ---- Channel groups

float ChannelGroup::EffectiveVolume() const {
    float v = 1.0f;
    for (const ChannelGroup* g = this; g; g = g->mpParent) {
        if (g->mbMute) return 0.0f;
        v *= g->mVolume;
    }
    return v;
}
Result ChannelGroup::setVolume(float volume) {
    if (!(volume >= 0)) volume = 0;
    mVolume = volume;
    return eResult_OK;
}
Result ChannelGroup::getVolume(float* volume) {
    if (!volume) return eResult_BadParameter;
    *volume = mVolume;
    return eResult_OK;
}
Result ChannelGroup::setMute(bool mute) {
    mbMute = mute;
    return eResult_OK;
}
Result ChannelGroup::getMute(bool* mute) {
    if (!mute) return eResult_BadParameter;
    *mute = mbMute;
    return eResult_OK;
}
Result ChannelGroup::addGroup(ChannelGroup* child) {
    if (!child || child == this) return eResult_BadParameter;
    for (const ChannelGroup* g = this; g; g = g->mpParent)
        if (g == child) return eResult_BadParameter;   // no cycles
    child->mpParent = this;
    return eResult_OK;
}
Result ChannelGroup::release() {
    System* sys = mpSystem;
    if (!sys || this == &sys->mpImpl->mMaster) return eResult_BadParameter;
    // Channels and groups under this one move to its parent.
    for (ChannelSlot& c : sys->mpImpl->mSlots)
        if (c.mpGroup == this) c.mpGroup = mpParent;
    this->~ChannelGroup();
    sys->Free(this);
    return eResult_OK;
}

// ---- Channels

#define QV_CHANNEL(c)                                                            \
    ChannelSlot* c = mpSystem ? Find(mpSystem->mpImpl, mId) : nullptr;           \
    if (!c) return eResult_InvalidHandle

Result Channel::setUserData(void* data) {
    QV_CHANNEL(c);
    c->mpUserData = data;
    return eResult_OK;
}
Result Channel::getUserData(void** data) {
    QV_CHANNEL(c);
    if (!data) return eResult_BadParameter;
    *data = c->mpUserData;
    return eResult_OK;
}
Result Channel::setCallback(Callback cb) {
    QV_CHANNEL(c);
    c->mCallback = cb;
    return eResult_OK;
}
Result Channel::setLoopCount(int count) {
    QV_CHANNEL(c);
    if (count < -1) return eResult_BadParameter;
    c->mLoopCount = count;
    return eResult_OK;
}
Result Channel::setChannelGroup(ChannelGroup* group) {
    QV_CHANNEL(c);
    c->mpGroup = group ? group : &mpSystem->mpImpl->mMaster;
    return eResult_OK;
}
Result Channel::setReverbProperties(const ReverbChannelProperties& props) {
    QV_CHANNEL(c);
    c->mReverb = props;
    return eResult_OK;
}
Result Channel::getReverbProperties(ReverbChannelProperties* props) {
    QV_CHANNEL(c);
    if (!props) return eResult_BadParameter;
    *props = c->mReverb;
    return eResult_OK;
}
Result Channel::getPosition(uint32_t* ms) {
    QV_CHANNEL(c);
    if (!ms) return eResult_BadParameter;
    const Sound* s = c->mpSound;
    // The frame under the playhead: frames read so far less those still ahead.
    int64_t frame = int64_t(c->mReadFrame) - (int64_t(c->mWinLen) - int64_t(c->mIndex));
    if (frame < 0 && s->mFrames) frame += s->mFrames;   // the window spans the loop seam
    if (frame < 0) frame = 0;
    *ms = s->mRate > 0 ? uint32_t(uint64_t(frame) * 1000 / uint64_t(s->mRate)) : 0;
    return eResult_OK;
}
Result Channel::setPosition(uint32_t ms) {
    QV_CHANNEL(c);
    Sound* s = c->mpSound;
    uint64_t frame = uint64_t(ms) * uint64_t(s->mRate) / 1000;
    if (s->mFrames && frame >= s->mFrames) return eResult_BadParameter;
    if (s->mpSource && !s->mpSource->Seek(uint32_t(frame))) return eResult_FileBad;
    c->mReadFrame = uint32_t(frame);
    c->mIndex = 0;
    c->mFrac = 0;
    c->mWinLen = 0;
    c->mbSourceDone = false;
    if (c->mState == ChannelSlot::eEnded) c->mState = ChannelSlot::ePlaying;
    return eResult_OK;
}
Result Channel::getVolume(float* volume) {
    QV_CHANNEL(c);
    if (!volume) return eResult_BadParameter;
    *volume = c->mVolume;
    return eResult_OK;
}
Result Channel::setVolume(float volume) {
    QV_CHANNEL(c);
    c->mVolume = volume >= 0 ? (volume <= 1.0f ? volume : 1.0f) : 0.0f;
    return eResult_OK;
}
Result Channel::getFrequency(float* hz) {
    QV_CHANNEL(c);
    if (!hz) return eResult_BadParameter;
    *hz = c->mFrequency;
    return eResult_OK;
}
Result Channel::setFrequency(float hz) {
    QV_CHANNEL(c);
    // Backward play is not supported; 0 holds the playhead.
    c->mFrequency = hz >= 0 && hz < 1.0e6f ? hz : 0.0f;
    return eResult_OK;
}
Result Channel::getPaused(bool* paused) {
    QV_CHANNEL(c);
    if (!paused) return eResult_BadParameter;
    *paused = c->mbPaused;
    return eResult_OK;
}
Result Channel::setPaused(bool paused) {
    QV_CHANNEL(c);
    c->mbPaused = paused;
    return eResult_OK;
}
Result Channel::isPlaying(bool* playing) {
    QV_CHANNEL(c);
    if (!playing) return eResult_BadParameter;
    *playing = c->mState == ChannelSlot::ePlaying;
    return eResult_OK;
}
Result Channel::isVirtual(bool* isVirtual) {
    QV_CHANNEL(c);
    if (!isVirtual) return eResult_BadParameter;
    *isVirtual = c->mbVirtual;
    return eResult_OK;
}
Result Channel::getCurrentSound(Sound** sound) {
    QV_CHANNEL(c);
    if (!sound) return eResult_BadParameter;
    *sound = c->mpSound;
    return eResult_OK;
}
Result Channel::stop() {
    QV_CHANNEL(c);
    FreeSlot(*c);
    return eResult_OK;
}

#undef QV_CHANNEL

}  // namespace AudioKit
