// "aud" files: a meta-stream header (a name, the length and a wave-format
// block nothing reads) and then an Ogg Vorbis stream to the end of the file.
#pragma once

#include <cstdint>

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/MetaOperationDescription.h"

class FileInterface;
class MetaStream;
class HandleObjectInfo;

class AudioData {
public:
    // Reads the header of the named file; null after one console message
    // when it is damaged or no Ogg stream starts where the header ends.
    static AudioData* Load(const String& name);
    static AudioData* Load(Ptr<FileInterface> file);
    // Whether an Ogg stream starts at `offset` of the file (and fits in it).
    static bool PayloadStartsAt(FileInterface* file, int64_t offset);

    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String   mFilename;
    float    mLength = 0.0f;
    // The wave-format block, in memory order.
    uint16_t mFormatTag = 0;
    uint16_t mChannels = 0;
    uint32_t mSampleRate = 0;
    uint32_t mAvgBytesPerSec = 0;
    uint16_t mBlockAlign = 0;
    uint16_t mBitsPerSample = 0;
    uint16_t mExtra = 20;

    HandleObjectInfo* mpCacheRecord = nullptr;
    String            mStreamName;
    int               mPayloadOffset = 0;
    int               mPayloadSize = 0;

private:
    static AudioData* Read(MetaStream& stream, bool ok, const String& name);
};
