#include "Audio/VoiceData.h"

#include <cstring>

#include <speex/speex.h>

#include "FileSystem/Blowfish.h"
#include "FileSystem/FileInterface.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/FileiPhone.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

CRITICAL_SECTION sVoiceDataCriticalSection;
bool             sbLockMade = false;

void EnsureLock() {
    if (!sbLockMade) {
        InitializeCriticalSection(&sVoiceDataCriticalSection);
        sbLockMade = true;
    }
}

// The packet the shared scratch holds.
struct Scratch {
    const VoiceData* mpOwner = nullptr;
    int              mPacket = -1;
    int16_t          mSamples[VoiceData::kScratchSamples];
};
Scratch sScratch;

FileInterface* OpenByName(const String& name) {
    if (FileSysBase::pgFileSys) return FileSysBase::pgFileSys->OpenFile(name, 2, 1);
    // Tools and tests without a file system read the plain file.
    auto* f = new FileiPhone();
    if (!f->Open(name, eFileMode_Read, 0)) {
        delete f;
        return nullptr;
    }
    return f;
}

void CloseFile(FileInterface* f) {
    if (!f) return;
    if (FileSysBase::pgFileSys && FileSysBase::pgFileSys->CloseFile(f)) return;
    f->Close();
    delete f;
}

}  // namespace

void VoiceData::Initialize() { EnsureLock(); }

VoiceData::VoiceData(const VoiceData& o)
    : mbEncrypted(o.mbEncrypted), mLength(o.mLength), mAllPacketsSize(o.mAllPacketsSize),
      mPacketSamples(o.mPacketSamples), mSampleRate(o.mSampleRate), mMode(o.mMode),
      mPacketPositions(o.mPacketPositions), mpCacheRecord(o.mpCacheRecord), mStreamName(o.mStreamName),
      mPayloadOffset(o.mPayloadOffset) {}

VoiceData::~VoiceData() {
    EnsureLock();
    ScopedCriticalSection lock(&sVoiceDataCriticalSection);
    if (sScratch.mpOwner == this) {
        sScratch.mpOwner = nullptr;
        sScratch.mPacket = -1;
    }
    CloseFile(mpFile);
    mpFile = nullptr;
    delete[] mpPacketBuffer;
}

int64_t VoiceData::GetSampleCount() const {
    if (mSampleRate <= 0 || !(mLength > 0)) return 0;
    const double n = double(mSampleRate) * double(mLength);
    return n < 1e12 ? int64_t(n) : int64_t(1e12);
}

bool VoiceData::Validate(int64_t fileSize, String& why) const {
    const int count = mPacketPositions.GetSize();
    if (mMode < 0 || mMode >= SPEEX_NB_MODES) why = "the Speex mode is not 0, 1 or 2";
    else if (mSampleRate <= 0 || mSampleRate > 192000) why = "the sample rate is not usable";
    else if (!(mLength >= 0) || mLength > 86400.0f) why = "the length is not usable";
    else if (count < 1) why = "there are no packets";
    else if (mAllPacketsSize <= 0 || mPayloadOffset < 0 || int64_t(mPayloadOffset) + mAllPacketsSize > fileSize)
        why = "the packets run past the end of the file";
    else {
        for (int i = 0; i < count; ++i) {
            const int start = mPacketPositions[i];
            const int end = i + 1 < count ? mPacketPositions[i + 1] : mAllPacketsSize;
            if (start < 0 || end <= start || end > mAllPacketsSize) {
                why = "the packet positions do not increase inside the payload";
                break;
            }
            if (end - start > kMaxPacketBytes) {
                why = "a packet is too large";
                break;
            }
        }
    }
    return why.empty();
}

MetaOpResult VoiceData::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                const MetaMemberDescription* pMember, void* pUserData) {
    EnsureLock();
    ScopedCriticalSection lock(&sVoiceDataCriticalSection);
    auto* v = static_cast<VoiceData*>(pObj);
    auto* stream = static_cast<MetaStream*>(pUserData);
    const MetaOpResult r = Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData);
    if (r != eMetaOp_Succeed) return r;
    if (stream->IsWrite()) {
        if (v->mpPacketBuffer && v->mAllPacketsSize > 0) stream->serialize_bytes(v->mpPacketBuffer, v->mAllPacketsSize);
    } else {
        v->mStreamName = stream->GetName();
        v->mPayloadOffset = stream->Tell();
        CloseFile(v->mpFile);
        FileInterface* file = FileInterface::FromStream(stream->GetFile().get());
        v->mpFile = file ? file->Clone() : nullptr;
    }
    return eMetaOp_Succeed;
}

void VoiceData::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_NotSavable;   // the packets are read from the file, never kept
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &VoiceData::MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpGetLength, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            *static_cast<float*>(ud) = static_cast<VoiceData*>(obj)->mLength;
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpAddToCache, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            static_cast<VoiceData*>(obj)->mpCacheRecord = static_cast<HandleObjectInfo*>(ud);
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpPrepareToArchive,
        [](void*, const MetaClassDescription*, const MetaMemberDescription*, void*) { return eMetaOp_Succeed; });
    META_MEMBER(pDesc, VoiceData, mbEncrypted);
    META_MEMBER(pDesc, VoiceData, mLength);
    META_MEMBER(pDesc, VoiceData, mAllPacketsSize);
    META_MEMBER(pDesc, VoiceData, mPacketSamples);
    META_MEMBER(pDesc, VoiceData, mSampleRate);
    META_MEMBER(pDesc, VoiceData, mMode);
    META_MEMBER(pDesc, VoiceData, mPacketPositions);
}

VoiceData* VoiceData::Load(const String& name) {
    MetaStream stream;
    const bool opened = stream.Open(name, MetaStream::eMetaStream_Read);
    return Read(stream, opened, name);
}

VoiceData* VoiceData::Load(Ptr<FileInterface> file) {
    MetaStream stream;
    const bool opened = stream.Open(file, MetaStream::eMetaStream_Read);
    return Read(stream, opened, file ? file->GetFilename() : String());
}

VoiceData* VoiceData::Read(MetaStream& stream, bool ok, const String& name) {
    auto* v = new VoiceData();
    int64_t fileSize = 0;
    if (ok) {
        ok = PerformMetaSerialize(&stream, v) && !(stream.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
        if (stream.GetFile()) fileSize = stream.GetFile()->FileSize();
        stream.Close();
    }
    String why;
    if (ok && !v->Validate(fileSize, why)) {
        ConsoleMessage(0, "Sound") << "VoiceData::Load: \"" << name << "\" is damaged: " << why << "\n";
        ok = false;
    }
    if (!ok) {
        delete v;
        return nullptr;
    }
    return v;
}

bool VoiceData::OpenFile() {
    if (mpFile) return true;
    // The file system finds the file by its bare name; without one the stream's name is a path.
    mpFile = OpenByName(FileSysBase::pgFileSys ? mStreamName.FileName() : mStreamName);
    return mpFile != nullptr;
}

bool VoiceData::Initialize(SpeexBits* bits, void** decoder, bool enhance) {
    EnsureLock();
    ScopedCriticalSection lock(&sVoiceDataCriticalSection);
    *decoder = nullptr;
    if (mMode < 0 || mMode >= SPEEX_NB_MODES) return false;
    speex_bits_init(bits);
    *decoder = speex_decoder_init(speex_mode_list[mMode]);
    if (!*decoder) {
        speex_bits_destroy(bits);
        return false;
    }
    int enh = enhance ? 1 : 0;
    speex_decoder_ctl(*decoder, SPEEX_SET_ENH, &enh);
    int frame = 0;
    speex_decoder_ctl(*decoder, SPEEX_GET_FRAME_SIZE, &frame);
    mPacketSamples = frame > 0 && frame <= kScratchSamples ? frame : 0;
    int rate = mSampleRate;
    speex_decoder_ctl(*decoder, SPEEX_SET_SAMPLING_RATE, &rate);
    OpenFile();
    return mPacketSamples > 0;
}

void VoiceData::Release(SpeexBits* bits, void** decoder) {
    if (!*decoder) return;
    speex_decoder_destroy(*decoder);
    speex_bits_destroy(bits);
    *decoder = nullptr;
}

void VoiceData::ResetDecoder(void* decoder) {
    speex_decoder_ctl(decoder, SPEEX_RESET_STATE, nullptr);
    ++smResetCount;
}

int VoiceData::GetPCMPacket(SpeexBits* bits, void* decoder, int i, int16_t* out) {
    ScopedCriticalSection lock(&sVoiceDataCriticalSection);
    const int count = mPacketPositions.GetSize();
    const int n = mPacketSamples;
    if (i < 0 || i >= count || n <= 0) return 0;
    const int start = mPacketPositions[i];
    int size = (i + 1 < count ? mPacketPositions[i + 1] : mAllPacketsSize) - start;
    if (size < 0) size = 0;
    if (size > kMaxPacketBytes) size = kMaxPacketBytes;   // checked on load; the buffer is fixed
    alignas(8) char buf[kMaxPacketBytes];
    int got = 0;
    if (mpFile && size) {
        mpFile->Lock();
        // Sequential packets need no seek (a seek drops the file's read buffer).
        if (mpFile->Tell() != mPayloadOffset + start) mpFile->Seek(mPayloadOffset + start, eSeek_Begin);
        got = mpFile->Read(buf, size);
        mpFile->Unlock();
        if (got < 0) got = 0;
    }
    if (mbEncrypted && i % 64 == 0 && got > 8) {
        Blowfish cipher;
        cipher.Reset();
        cipher.Decrypt(buf, unsigned(got) & ~7u);
    }
    speex_bits_read_from(bits, buf, got);
    ++smDecodeCount;
    if (speex_decode_int(decoder, bits, out) != 0)
        ConsoleMessage(0, "Sound") << "Failed to decode " << (mpFile ? mpFile->GetFilename() : mStreamName) << "\n";
    return 2 * n;
}

int VoiceData::GetPCMData(SpeexBits* bits, void* decoder, int& last, int64_t firstSample, int16_t* out,
                          int outBytes) {
    ScopedCriticalSection lock(&sVoiceDataCriticalSection);
    const int capacity = outBytes > 0 ? outBytes / 2 : 0;
    int written = 0;
    const int n = mPacketSamples;
    const int count = mPacketPositions.GetSize();
    const int64_t total = int64_t(count) * n;
    // Samples past the line's length are silence, like those past the packets.
    int64_t end = firstSample + capacity;
    const int64_t length = GetSampleCount();
    if (end > length) end = length;
    if (end > total) end = total;
    int64_t s = firstSample < 0 ? 0 : firstSample;
    if (firstSample < 0) written = int(-firstSample < capacity ? -firstSample : capacity);
    if (written) std::memset(out, 0, size_t(written) * 2);
    while (n > 0 && s < end && written < capacity) {
        const int k = int(s / n);
        const int64_t o = int64_t(k) * n;
        const int from = int(s - o);
        int take = int((end - s) < (n - from) ? (end - s) : (n - from));
        if (take > capacity - written) take = capacity - written;
        if (sScratch.mpOwner == this && sScratch.mPacket == k) {
            std::memcpy(out + written, sScratch.mSamples + from, size_t(take) * 2);
        } else if (from == 0 && take == n) {
            // A whole packet goes straight into the output.
            if (k != last + 1) ResetDecoder(decoder);
            GetPCMPacket(bits, decoder, k, out + written);
            last = k;
        } else {
            // The decoder is this line's own: only a jump needs a reset, whoever held the scratch.
            if (k != last + 1) ResetDecoder(decoder);
            GetPCMPacket(bits, decoder, k, sScratch.mSamples);
            sScratch.mpOwner = this;
            sScratch.mPacket = k;
            last = k;
            std::memcpy(out + written, sScratch.mSamples + from, size_t(take) * 2);
        }
        written += take;
        s += take;
    }
    if (written < capacity) std::memset(out + written, 0, size_t(capacity - written) * 2);
    if (outBytes & 1) reinterpret_cast<char*>(out)[outBytes - 1] = 0;
    return 0;
}
