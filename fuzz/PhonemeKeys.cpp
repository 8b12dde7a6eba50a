// Decodes arbitrary bytes as a packed phoneme-key stream and its key times
// (the first byte splits them), evaluated forward, backward and past the end.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "Animation/CompressedPhonemeKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t split = std::min<size_t>(data[0], size - 1);
    // The reader may fetch whole words past the last field, as from a data block.
    std::vector<uint8_t> keys(data + 1, data + 1 + split), times(data + 1 + split, data + size);
    const int keyBytes = (int)keys.size(), timeBytes = (int)times.size();
    keys.resize(keys.size() + 8, 0);
    times.resize(times.size() + 8, 0);
    CompressedPhonemeKeys v;
    v.SetStreams(keys.data(), keyBytes, times.data(), timeBytes);
    for (float t : {0.0f, 0.1f, 1.0f, 5.0f, 0.05f, 1000.0f, -1.0f}) {
        PhonemeKey out;
        float contribution[2];
        v.ComputeValue(&out, contribution, t, 1.0f);
    }
    return 0;
}
