// Decodes arbitrary bytes as delta-packed value and time streams of the three
// spatial types and evaluates them at times going both ways: no read outside
// the streams, no hang, whatever the headers claim.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Animation/AnimationValueSerializeContext.h"
#include "Animation/CompressedDeltaKeys.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"

template <class V, class T>
static void Run(const uint8_t* values, uint16_t valueBytes, const uint8_t* times, uint16_t timeBytes) {
    FileMemory file;
    {
        MetaStream w;
        if (!w.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return;
        for (auto [data, n] : {std::pair{values, valueBytes}, std::pair{times, timeBytes}}) {
            uint8_t escape = 255;
            uint16_t size = n;
            w.serialize_uint8(escape);
            w.serialize_uint16(size);
            std::vector<uint8_t> copy(data, data + n);
            if (n) w.serialize_bytes(copy.data(), n);
        }
        w.Close();
    }
    file.Seek(0, eSeek_Begin);
    MetaStream r;
    if (!r.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return;
    // Exactly the streams' bytes, rounded to words, plus the reader's slack.
    std::vector<uint8_t> block(((valueBytes + 3) & ~3) + ((timeBytes + 3) & ~3) + 8, 0);
    AnimationValueSerializeContext context(&r);
    context.SetDataBlock(block.data(), (int)block.size() - 8);
    V value;
    if (!value.SerializeIn(&context, 0)) return;
    T out;
    float c[2];
    for (float x : {0.0f, 0.5f, 0.25f, 3.0f, 1e9f, -1.0f, 0.1f}) value.ComputeValue(&out, c, x, 1.0f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sQuiet = (ConsoleBase::Get().SetEchoToStdErr(false), true);
    (void)sQuiet;
    if (size < 3) return 0;
    const int kind = data[0] % 3;
    const size_t split = 2 + (size_t)data[1] * (size - 2) / 256;
    const uint8_t* values = data + 2;
    const uint16_t valueBytes = (uint16_t)std::min<size_t>(split - 2, 65535);
    const uint8_t* times = data + split;
    const uint16_t timeBytes = (uint16_t)std::min<size_t>(size - split, 65535);
    if (kind == 0) Run<CompressedVector3Keys2, Vector3>(values, valueBytes, times, timeBytes);
    else if (kind == 1) Run<CompressedQuaternionKeys2, Quaternion>(values, valueBytes, times, timeBytes);
    else Run<CompressedTransformKeys, Transform>(values, valueBytes, times, timeBytes);
    return 0;
}
