// Test-only bit writer: fields least significant bit first into little-endian
// 32-bit words, the order the engine's packed streams are read in.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class BitWriter {
public:
    void Put(uint32_t value, int width) {
        for (int i = 0; i < width; ++i, ++mBits) {
            if (mBits / 8 >= (int)mBytes.size()) mBytes.push_back(0);
            if ((value >> i) & 1u) mBytes[mBits / 8] |= (uint8_t)(1u << (mBits % 8));
        }
    }
    void PutFloat(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put(u, 32);
    }
    int GetBitCount() const { return mBits; }
    // The bytes, padded to whole 32-bit words.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = mBytes;
        out.resize((out.size() + 3) / 4 * 4, 0);
        return out;
    }

private:
    std::vector<uint8_t> mBytes;
    int mBits = 0;
};

// Reads fields back with Python's integer arithmetic, a reader independent of
// the engine's: int.from_bytes(data, 'little') >> position & mask.
inline std::vector<uint32_t> PythonReadFields(const std::vector<uint8_t>& bytes,
                                              const std::vector<std::pair<int, int>>& fields) {
    std::string hex;
    for (uint8_t b : bytes) {
        char h[3];
        snprintf(h, sizeof h, "%02x", b);
        hex += h;
    }
    std::string spec;
    for (auto [pos, width] : fields) spec += std::to_string(pos) + ":" + std::to_string(width) + ",";
    const std::string cmd = "python3 -c \"import sys; d=int.from_bytes(bytes.fromhex('" + hex +
                            "'),'little'); print(' '.join(str(d>>int(p)&((1<<int(w))-1)) for p,w in "
                            "(f.split(':') for f in '" + spec + "'.split(',') if f)))\"";
    std::vector<uint32_t> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        unsigned long v;
        while (fscanf(p, "%lu", &v) == 1) out.push_back((uint32_t)v);
        pclose(p);
    }
    return out;
}
