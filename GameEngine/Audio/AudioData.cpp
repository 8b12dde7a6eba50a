#include "Audio/AudioData.h"

#include <cstring>

#include "FileSystem/FileInterface.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

MetaOpResult AudioData::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                const MetaMemberDescription* pMember, void* pUserData) {
    auto* a = static_cast<AudioData*>(pObj);
    auto* stream = static_cast<MetaStream*>(pUserData);
    const MetaOpResult r = Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData);
    if (r != eMetaOp_Succeed) return r;
    if (stream->IsRead()) {
        a->mFormatTag = a->mChannels = a->mBlockAlign = a->mBitsPerSample = 0;
        a->mSampleRate = a->mAvgBytesPerSec = 0;
        a->mExtra = 20;
    }
    stream->serialize_uint16(a->mChannels);
    stream->serialize_uint16(a->mBitsPerSample);
    stream->serialize_uint32(a->mSampleRate);
    stream->serialize_uint32(a->mAvgBytesPerSec);
    stream->serialize_uint16(a->mBlockAlign);
    stream->serialize_uint16(a->mFormatTag);
    int zero = 0;
    stream->serialize_int(zero);
    zero = 0;
    stream->serialize_int(zero);
    a->mStreamName = stream->GetName();
    a->mPayloadOffset = stream->Tell();
    if (stream->IsRead() && stream->GetFile()) {
        const int64_t size = stream->GetFile()->FileSize() - a->mPayloadOffset;
        a->mPayloadSize = size < 0 ? 0 : size > 0x7fffffff ? 0x7fffffff : int(size);
    }
    return eMetaOp_Succeed;
}

void AudioData::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &AudioData::MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpAddToCache, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            static_cast<AudioData*>(obj)->mpCacheRecord = static_cast<HandleObjectInfo*>(ud);
            return eMetaOp_Succeed;
        });
    META_MEMBER(pDesc, AudioData, mFilename);
    META_MEMBER(pDesc, AudioData, mLength);
}

bool AudioData::PayloadStartsAt(FileInterface* file, int64_t offset) {
    if (!file || offset < 0 || offset + 4 > file->FileSize() || offset > 0x7fffffff) return false;
    char magic[4] = {};
    file->Lock();
    const int at = file->Tell();
    file->Seek(int(offset), eSeek_Begin);
    const int got = file->Read(magic, 4);
    file->Seek(at, eSeek_Begin);
    file->Unlock();
    return got == 4 && !std::memcmp(magic, "OggS", 4);
}

AudioData* AudioData::Load(const String& name) {
    MetaStream stream;
    const bool opened = stream.Open(name, MetaStream::eMetaStream_Read);
    return Read(stream, opened, name);
}

AudioData* AudioData::Load(Ptr<FileInterface> file) {
    MetaStream stream;
    const bool opened = stream.Open(file, MetaStream::eMetaStream_Read);
    return Read(stream, opened, file ? file->GetFilename() : String());
}

AudioData* AudioData::Read(MetaStream& stream, bool ok, const String& name) {
    auto* a = new AudioData();
    bool payload = false;
    if (ok) {
        ok = PerformMetaSerialize(&stream, a) && !(stream.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
        payload = ok && PayloadStartsAt(FileInterface::FromStream(stream.GetFile().get()), a->mPayloadOffset);
        stream.Close();
    }
    if (ok && !payload) {
        ConsoleMessage(0, "Sound") << "AudioData::Load: \"" << name << "\" has no Ogg stream after its header\n";
        ok = false;
    }
    if (!ok) {
        delete a;
        return nullptr;
    }
    return a;
}
