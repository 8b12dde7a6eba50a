// Decodes arbitrary bytes as a packed per-vertex channel: key and vertex
// counts from the first bytes, then the key stream and its key times.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "Animation/CompressedVertexKeys.h"
#include "Foundation/ConsoleBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sReady = (ConsoleBase::Get().SetEchoToStdErr(false), true);
    (void)sReady;
    if (size < 5) return 0;
    const int numKeys = data[0] | (data[1] << 8);
    const int vertexCount = data[2] | ((data[3] & 0x0F) << 8);   // up to 4095 vertices
    const size_t split = std::min<size_t>(data[4], size - 5);
    std::vector<uint8_t> times(data + 5, data + 5 + split), keys(data + 5 + split, data + size);
    const int keyBytes = (int)keys.size(), timeBytes = (int)times.size();
    keys.resize(keys.size() + 8, 0);
    times.resize(times.size() + 8, 0);
    for (int normals = 0; normals < 2; ++normals) {
        auto run = [&](auto& v) {
            if (!v.SetStreams(keys.data(), keyBytes, numKeys, vertexCount, times.data(), timeBytes)) return;
            for (float t : {0.0f, 0.5f, 2.0f, 0.25f, 100.0f}) {
                typename std::remove_reference_t<decltype(v)>::Sample out;
                float w[2];
                v.ComputeValue(&out, w, t, 1.0f);
            }
        };
        if (normals) {
            CompressedVertexNormalKeys v;
            run(v);
        } else {
            CompressedVertexPositionKeys v;
            run(v);
        }
    }
    return 0;
}
