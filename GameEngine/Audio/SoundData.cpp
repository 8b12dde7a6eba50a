#include "Audio/SoundData.h"

#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Audio/Sound.h"

#include <algorithm>
#include <cstring>

#include <strings.h>

#include "Audio/AudioData.h"
#include "Audio/SoundSystem.h"
#include "Audio/VoiceData.h"
#include "FileSystem/FileInterface.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PropertySet.h"

using namespace AudioKit;

static_assert(sizeof(SoundDataVoxImpl) >= sizeof(SoundDataAudImpl) &&
              sizeof(SoundDataVoxImpl) >= sizeof(SoundDataFmodImpl));

namespace {

CRITICAL_SECTION sFMODListLock;
CRITICAL_SECTION sFMODManageMemory;
CRITICAL_SECTION sAudCriticalSection;
CRITICAL_SECTION sVoxCriticalSection;
bool             sbLocksMade = false;

void EnsureLocks() {
    if (sbLocksMade) return;
    InitializeCriticalSection(&sFMODListLock);
    InitializeCriticalSection(&sFMODManageMemory);
    InitializeCriticalSection(&sAudCriticalSection);
    InitializeCriticalSection(&sVoxCriticalSection);
    sbLocksMade = true;
}

// The list of back ends with a kit sound, least recently played at the front.
SoundDataImpl* sFirst = nullptr;
SoundDataImpl* sLast = nullptr;
int            sCount = 0;

void Unlink(SoundDataImpl* b) {
    if (!b->mpPrev && sFirst != b) return;   // not in the list
    (b->mpPrev ? b->mpPrev->mpNext : sFirst) = b->mpNext;
    (b->mpNext ? b->mpNext->mpPrev : sLast) = b->mpPrev;
    b->mpPrev = b->mpNext = nullptr;
    --sCount;
}

void Append(SoundDataImpl* b) {
    b->mpPrev = sLast;
    b->mpNext = nullptr;
    (sLast ? sLast->mpNext : sFirst) = b;
    sLast = b;
    ++sCount;
}

int KitBytes() {
    int current = 0;
    Memory_GetStats(&current, nullptr);
    return current;
}
int (*sStats)() = &KitBytes;

bool             sbManaging = false;
SoundDataVoxImpl* spVoxStreamGettingCreated = nullptr;
int              sAudPayloadOffset = -1;

bool EndsWith(const String& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

Result Create(const String& name, uint32_t mode, CreateSoundExInfo* ex, bool stream, AudioKit::Sound** out) {
    *out = nullptr;
    if (!SoundSystem::pSystem) return eResult_NotReady;
    return stream ? SoundSystem::pSystem->createStream(name.c_str(), mode, ex, out)
                  : SoundSystem::pSystem->createSound(name.c_str(), mode, ex, out);
}

// "aud" files open through the engine's file system; the rest is the default access.
Result AudFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata) {
    *handle = nullptr;
    FileInterface* f = FileSysBase::pgFileSys ? FileSysBase::pgFileSys->OpenFile(String(name), 2, 1) : nullptr;
    if (!f) return eResult_FileNotFound;
    (void)unicode;
    (void)userdata;
    f->Lock();
    const int64_t size = f->FileSize();
    f->Unlock();
    *filesize = size < 0 ? 0u : size > 0x7fffffff ? 0x7fffffffu : unsigned(size);
    *handle = f;
    return eResult_OK;
}
Result AudFileClose(void* h, void* u) {
    ScopedCriticalSection lock(&sAudCriticalSection);
    return SoundSystem::FMODFileClose(h, u);
}
Result AudFileRead(void* h, void* b, unsigned int n, unsigned int* got, void* u) {
    ScopedCriticalSection lock(&sAudCriticalSection);
    return SoundSystem::FMODFileRead(h, b, n, got, u);
}
Result AudFileSeek(void* h, unsigned int pos, void* u) {
    ScopedCriticalSection lock(&sAudCriticalSection);
    return SoundSystem::FMODFileSeek(h, pos, u);
}

}  // namespace

// ---- Back ends

SoundDataImpl::~SoundDataImpl() { ClearFMODSound(); }

float SoundDataImpl::GetLength() {
    uint32_t ms = 0;
    if (!mpFMODSound || mpFMODSound->getLength(&ms) != eResult_OK) return 0.0f;
    return float(ms) / 1000.0f;
}

void SoundDataImpl::SetFMODSound(AudioKit::Sound* sound) {
    if (!sound) return;
    EnsureLocks();
    ScopedCriticalSection lock(&sFMODListLock);
    mpFMODSound = sound;
    Unlink(this);
    Append(this);
}

void SoundDataImpl::ClearFMODSound() {
    EnsureLocks();
    ScopedCriticalSection lock(&sFMODListLock);
    Unlink(this);
    if (mpFMODSound) mpFMODSound->release();
    mpFMODSound = nullptr;
}

static bool WantsStream(const Flags& flags) {
    return flags.Test(SoundData::eFlag_Stream) || !flags.Test(SoundData::eFlag_Preload);
}

void SoundDataFmodImpl::Open(const String& name, const Flags& flags) {
    ClearFMODSound();
    CreateSoundExInfo ex;
    ex.dlsname = "WalrusBank2.dls";
    mbStreaming = WantsStream(flags);
    AudioKit::Sound* s = nullptr;
    Create(name, eMode_LowMem, &ex, mbStreaming, &s);
    if (!s) return;
    s->setMode(eMode_LoopNormal);
    s->setLoopCount(-1);
    SetFMODSound(s);
}

SoundDataAudImpl::~SoundDataAudImpl() { delete mpAudioData; }

int  SoundDataAudImpl::GetPayloadOffset() { return sAudPayloadOffset; }
void SoundDataAudImpl::ResetPayloadOffsetForTests() { sAudPayloadOffset = -1; }

void SoundDataAudImpl::Open(const String& name, const Flags& flags) {
    ClearFMODSound();
    if (sAudPayloadOffset < 0) {
        mpAudioData = AudioData::Load(name);
        if (!mpAudioData) return;
        sAudPayloadOffset = mpAudioData->mPayloadOffset;
    }
    // Every "aud" is read at the first one's offset: a file whose stream is not there is refused.
    FileInterface* f = FileSysBase::pgFileSys ? FileSysBase::pgFileSys->OpenFile(name, 2, 1) : nullptr;
    const bool there = AudioData::PayloadStartsAt(f, sAudPayloadOffset);
    if (f) FileSysBase::pgFileSys->CloseFile(f);
    if (!there) {
        ConsoleMessage(0, "Sound") << "Open: \"" << name << "\" has no Ogg stream at the payload offset "
                                   << sAudPayloadOffset << "\n";
        return;
    }
    CreateSoundExInfo ex;
    ex.fileoffset = unsigned(sAudPayloadOffset);
    ex.suggestedsoundtype = eSoundType_OggVorbis;
    ex.useropen = &AudFileOpen;
    ex.userclose = &AudFileClose;
    ex.userread = &AudFileRead;
    ex.userseek = &AudFileSeek;
    mbStreaming = WantsStream(flags);
    AudioKit::Sound* s = nullptr;
    if (Create(name, eMode_LowMem, &ex, mbStreaming, &s) != eResult_OK || !s) {
        ConsoleMessage(0, "Sound") << "Open: Failed to create " << name << "\n";
        return;
    }
    s->setMode(eMode_LoopNormal);
    SetFMODSound(s);
    // Stream headers with no sound behind them (cut or overwritten) open all the same.
    if (GetLength() <= 0.0f) {
        ConsoleMessage(0, "Sound") << "Open: \"" << name << "\" has no sound in its Ogg stream\n";
        ClearFMODSound();
        return;
    }
    s->setLoopCount(GetLength() > 0.5f ? -1 : 0);
}

SoundDataVoxImpl::~SoundDataVoxImpl() {
    ClearFMODSound();
    VoiceData::Release(&mBits, &mpDecoder);
    delete mpVoiceData;
}

float SoundDataVoxImpl::GetLength() { return mpVoiceData ? mpVoiceData->mLength : 0.0f; }

void SoundDataVoxImpl::Open(const String& name, const Flags& flags) {
    ClearFMODSound();
    EnsureLocks();
    if (!mpVoiceData) mpVoiceData = VoiceData::Load(name);
    if (!mpVoiceData) return;
    VoiceData::Release(&mBits, &mpDecoder);
    if (!mpVoiceData->Initialize(&mBits, &mpDecoder)) {
        ConsoleMessage(0, "Sound") << "Open: Failed to create " << name << "\n";
        return;
    }
    mLastPacket = -1;
    mReadPosition = 0;
    CreateSoundExInfo ex;
    ex.numchannels = 1;
    ex.defaultfrequency = mpVoiceData->mSampleRate;
    ex.format = eFormat_PCM16;
    ex.useropen = &FMODVoxFileOpen;
    ex.userclose = &FMODVoxFileClose;
    ex.userread = &FMODVoxFileRead;
    ex.userseek = &FMODVoxFileSeek;
    const bool longer = mpVoiceData->mLength > SoundSystem::kStreamIfLongerThan;
    mbStreaming = flags.Test(SoundData::eFlag_Stream) || (!flags.Test(SoundData::eFlag_Preload) && longer);
    AudioKit::Sound* s = nullptr;
    Result r;
    {
        ScopedCriticalSection lock(&sVoxCriticalSection);
        spVoxStreamGettingCreated = this;
        r = Create(name, eMode_LowMem | eMode_OpenRaw, &ex, mbStreaming, &s);
        spVoxStreamGettingCreated = nullptr;
    }
    if (r != eResult_OK || !s) {
        ConsoleMessage(0, "Sound") << "Open: Failed to create " << name << "\n";
        return;
    }
    s->setMode(eMode_LoopNormal);
    s->setLoopCount(longer ? -1 : 0);
    SetFMODSound(s);
}

Result SoundDataVoxImpl::FMODVoxFileOpen(const char*, int, unsigned int* filesize, void** handle, void**) {
    ScopedCriticalSection lock(&sVoxCriticalSection);
    SoundDataVoxImpl* b = spVoxStreamGettingCreated;
    *handle = b;
    if (!b || !b->mpVoiceData) return eResult_FileNotFound;
    const int64_t bytes = b->mpVoiceData->GetSampleCount() * 2;
    *filesize = bytes > 0x7ffffffe ? 0x7ffffffeu : unsigned(bytes);
    return eResult_OK;
}

Result SoundDataVoxImpl::FMODVoxFileClose(void*, void*) { return eResult_OK; }

Result SoundDataVoxImpl::FMODVoxFileSeek(void* handle, unsigned int pos, void*) {
    ScopedCriticalSection lock(&sVoxCriticalSection);
    if (handle) static_cast<SoundDataVoxImpl*>(handle)->mReadPosition = pos;
    return eResult_OK;
}

// Byte positions become whole samples; the copy never passes the kit's buffer.
Result SoundDataVoxImpl::FMODVoxFileRead(void* handle, void* buffer, unsigned int n, unsigned int* got, void*) {
    ScopedCriticalSection lock(&sVoxCriticalSection);
    *got = 0;
    auto* b = static_cast<SoundDataVoxImpl*>(handle);
    if (!b || !b->mpVoiceData || !b->mpDecoder) return eResult_OK;
    const int bytes = n > 0x7ffffffe ? 0x7ffffffe : int(n);
    b->mpVoiceData->GetPCMData(&b->mBits, b->mpDecoder, b->mLastPacket, b->mReadPosition / 2,
                               static_cast<int16_t*>(buffer), bytes);
    b->mReadPosition += bytes;
    *got = unsigned(bytes);
    return eResult_OK;
}

// ---- SoundData

void SoundData::Initialize() { EnsureLocks(); }

SoundData::SoundData(const SoundData& o) : mName(o.mName), mFlags(o.mFlags), mCurrentPlayID(o.mCurrentPlayID),
                                           mpCacheRecord(o.mpCacheRecord) {}

SoundData::~SoundData() {
    mFlags.mFlags &= ~eFlag_Busy;
    Close();
}

void SoundData::Open() {
    if (mpImpl) return;
    ManageMemory(false);
    if (FileSysBase::pgFileSys) FileSysBase::pgFileSys->PrefetchFile(mName, 0);
    SoundDataImpl* b;
    if (EndsWith(mName, "vox")) b = new (mStorage) SoundDataVoxImpl;
    else if (EndsWith(mName, "aud")) b = new (mStorage) SoundDataAudImpl;
    else b = new (mStorage) SoundDataFmodImpl;
    b->mpOwner = this;
    mpImpl = b;
    b->Open(mName, mFlags);
}

void SoundData::Close() {
    if (mFlags.Test(eFlag_Busy) || !mpImpl) return;
    mpImpl->~SoundDataImpl();
    mpImpl = nullptr;
    ManageMemory(false);
}

AudioKit::Sound* SoundData::GetFMODSound() {
    Open();
    return mpImpl ? mpImpl->mpFMODSound : nullptr;
}

float SoundData::GetLength() {
    Open();
    return mpImpl ? mpImpl->GetLength() : 0.0f;
}

bool SoundData::AddSoundChannel(::Sound*) {
    if (mpImpl && mpImpl->mbStreaming && mChannelCount > 1) {
        ConsoleMessage(0, "Sound") << "Sound \"" << mName << "\" is streamed multiple times!\n";
        return false;
    }
    if (mpImpl && mpImpl->mpFMODSound) {
        EnsureLocks();
        ScopedCriticalSection lock(&sFMODListLock);
        Unlink(mpImpl);
        Append(mpImpl);
    }
    ++mChannelCount;
    return true;
}

void SoundData::RemoveSoundChannel(::Sound*, bool voice) {
    // A channel that was never counted (the warning above) must not take one away.
    if (mChannelCount <= 0) return;
    if (--mChannelCount == 0 && voice) Close();
}

void SoundData::SetMemoryStatsSource(int (*current)()) { sStats = current ? current : &KitBytes; }
int  SoundData::GetSoundObjectCount() { return sCount; }

void SoundData::ReleaseAllKitSounds() {
    EnsureLocks();
    ScopedCriticalSection lock(&sFMODListLock);
    while (sFirst) sFirst->ClearFMODSound();
}
SoundDataImpl* SoundData::GetFirstSoundObject() { return sFirst; }

int SoundData::ManageMemory(bool force) {
    EnsureLocks();
    ScopedCriticalSection manage(&sFMODManageMemory);
    if (sbManaging) return 0;
    sbManaging = true;
    const int threshold = SoundSystem::GetMemPoolManageMemorySize();
    const int before = sStats();
    int now = before;
    if (now > threshold || force) {
        ScopedCriticalSection list(&sFMODListLock);
        for (SoundDataImpl* b = sFirst; b;) {
            SoundDataImpl* next = b->mpNext;
            SoundData* d = b->mpOwner;
            if (d && d->mChannelCount == 0) {
                d->Close();
                now = sStats();
                if (now < threshold && !force) break;
            }
            b = next;
        }
    }
    sbManaging = false;
    return before - now;
}

// ---- Name resolution and the resource operations

String _SoundDataName(const String& name) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs || name.empty()) return String();
    if (fs->ExistResource(name)) return name;
    for (const char* ext : {"vox", "aud", "wav", "mid"}) {
        String other = name;
        other.SetExtention(ext);
        if (fs->ExistResource(other)) return other;
    }
    return String();
}

MetaOpResult SoundData::MetaOperation_Load(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                           void* ud) {
    auto* info = static_cast<HandleObjectInfo::LoadInfo*>(ud);
    const String resolved = _SoundDataName(info->mName);
    if (!resolved.empty()) {
        auto* d = new SoundData();
        d->SetData(resolved);
        info->mpObject = d;
    }
    return eMetaOp_Succeed;
}

// A sound resource of a chore: a sound on the resource's controller, its
// pitch following the control animation's "pitch" value.
static MetaOpResult SoundDataAddToChoreInst(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                            void* pUserData) {
    SoundData* d = static_cast<SoundData*>(pObj);
    ChoreAgentInst* inst = static_cast<ChoreAgentInst*>(pUserData);
    PlaybackController* c = inst ? inst->GetResourceController() : nullptr;
    if (!d || !c) return eMetaOp_Succeed;
    ::Sound* s = new ::Sound();
    s->SetData(d->mpCacheRecord ? Handle<SoundData>(d->mpCacheRecord) : Handle<SoundData>(d, d->GetName(), false));
    if (ChoreResource* r = inst->GetResource())
        s->SetPitchSource(r->GetControlAnimation().FindAnimatedValue(Symbol(SoundData::sPitch), nullptr, 0, false));
    s->SetController(c);
    c->AddObjData(s, Symbol::EmptySymbol);
    return eMetaOp_Succeed;
}

void SoundData::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    static const char* const kOtherExtensions[] = {"vox", "aud", "mp3", "ogg", "aif", "wma", "wmv", "mid", nullptr};
    pDesc->mpExt = "wav";
    pDesc->mpExtAliases = kOtherExtensions;
    // The samples stay with the sound system: written back, a sound would be a
    // header alone.
    pDesc->mFlags |= MetaFlag_NotSerialized | MetaFlag_NotSavable;
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoad, &SoundData::MetaOperation_Load);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpExistsResource, [](void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            auto* info = static_cast<HandleObjectInfo::ExistsInfo*>(ud);
            info->mbExists = !_SoundDataName(info->mName).empty();
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpGetLength, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            *static_cast<float*>(ud) = static_cast<SoundData*>(obj)->GetLength();
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpAddToCache, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            static_cast<SoundData*>(obj)->mpCacheRecord = static_cast<HandleObjectInfo*>(ud);
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChore, &Meta::MetaOperation_AddToChore);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &SoundDataAddToChoreInst);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpGetDefaultFadeTime, [](void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            if (ud) *static_cast<float*>(ud) = 0.0f;
            return eMetaOp_Succeed;
        });
    const MetaOperation nothing = [](void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
        return eMetaOp_Succeed;
    };
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpGatherStats, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            auto* stats = static_cast<PropertySet*>(ud);
            if (!stats) return eMetaOp_Fail;
            int count = 0;
            float length = 0.0f;
            stats->GetKeyValue(Symbol(kStatsKeySounds), count, PropertySet::eSearchLocal);
            stats->GetKeyValue(Symbol(kStatsKeySoundLength), length, PropertySet::eSearchLocal);
            stats->SetKeyValue(Symbol(kStatsKeySounds), count + 1);
            stats->SetKeyValue(Symbol(kStatsKeySoundLength), length + static_cast<SoundData*>(obj)->GetLength());
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(eMetaOpPrepareToArchive, nothing);
    pDesc->InstallSpecializedMetaOperation(eMetaOpOpenEditor, nothing);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpLoadDependentResources, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
            static_cast<SoundData*>(obj)->Open();
            return eMetaOp_Succeed;
        });
}
