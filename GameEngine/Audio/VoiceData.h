// "vox" voice files: a meta-stream header that locates every Speex packet,
// then the packets back to back. Voice lines are decoded on demand, one
// frame per packet, into 16-bit PCM for the audio kit.
#pragma once

#include <cstdint>

#include "Containers/DCArray.h"
#include "Foundation/CriticalSection.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/MetaOperationDescription.h"

class FileInterface;
class MetaStream;
class HandleObjectInfo;
struct SpeexBits;

class VoiceData {
public:
    // One Speex frame of any mode fits easily; a packet larger than this is damage.
    static constexpr int kMaxPacketBytes = 1024;
    // The shared scratch, and so the most samples one packet may decode to.
    static constexpr int kScratchSamples = 1024;

    VoiceData() = default;
    VoiceData(const VoiceData& other);
    VoiceData& operator=(const VoiceData&) = delete;
    virtual ~VoiceData();

    // The voice-data lock; called at audio start-up.
    static void Initialize();

    // Reads the header of the named file and checks it against the file;
    // null after one console message when it is damaged.
    static VoiceData* Load(const String& name);
    static VoiceData* Load(Ptr<FileInterface> file);
    // Whether the header describes packets the decoder can take from this
    // payload; `why` names the first problem.
    bool Validate(int64_t fileSize, String& why) const;

    // Prepares decoding: the bit-reader, the decoder for the file's mode with
    // enhancement on (or off, for comparisons), the frame size and the rate.
    bool Initialize(SpeexBits* bits, void** decoder, bool enhance = true);
    static void Release(SpeexBits* bits, void** decoder);

    // Decodes packet i into `out` (mPacketSamples samples); returns the bytes made.
    int GetPCMPacket(SpeexBits* bits, void* decoder, int i, int16_t* out);
    // Fills `outBytes` of `out` with the samples from `firstSample` on: decoded
    // packets, then zeros past the end. `last` is the packet decoded last by
    // this decoder (-1 for none). Returns 0.
    int GetPCMData(SpeexBits* bits, void* decoder, int& last, int64_t firstSample, int16_t* out, int outBytes);

    // Whole samples of the line (the kit sees twice this in bytes).
    int64_t GetSampleCount() const;

    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    // Counters for tests: packets decoded and decoder resets, since start.
    static inline int smDecodeCount = 0;
    static inline int smResetCount = 0;

    bool         mbEncrypted = false;
    float        mLength = 0.0f;
    int          mAllPacketsSize = 0;
    int          mPacketSamples = 0;
    int          mSampleRate = 0;
    int          mMode = 0;
    DCArray<int> mPacketPositions;

    char*             mpPacketBuffer = nullptr;   // only when writing
    HandleObjectInfo* mpCacheRecord = nullptr;
    FileInterface*    mpFile = nullptr;
    String            mStreamName;
    int               mPayloadOffset = 0;

private:
    static VoiceData* Read(MetaStream& stream, bool ok, const String& name);
    bool OpenFile();
    void ResetDecoder(void* decoder);
};
