// The third-party sample pictures (fetched by scripts/setup): KTX 1 files of
// one picture in several compressed formats, with all their levels.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace KTXSamples {

inline std::filesystem::path Folder() {
    return std::filesystem::path(QV_SOURCE_DIR) / ".deps/texture-compressor-1.0.2/docs/data/flippedY-mipmaps";
}

struct File {
    unsigned internalFormat = 0, width = 0, height = 0;
    std::vector<std::vector<uint8_t>> levels;
};

// KTX 1: 12-byte identifier, 13 header words, key/value bytes, then per level
// a u32 size and the data (padded to 4 bytes).
inline bool Read(const char* name, File& out) {
    std::ifstream in(Folder() / name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 68) return false;
    uint32_t h[13];
    std::memcpy(h, bytes.data() + 12, sizeof h);
    out.internalFormat = h[4];
    out.width = h[6];
    out.height = h[7];
    size_t at = 64 + h[12];
    for (uint32_t level = 0; level < std::max(1u, h[11]); ++level) {
        if (at + 4 > bytes.size()) return false;
        uint32_t size;
        std::memcpy(&size, bytes.data() + at, 4);
        if (at + 4 + size > bytes.size()) return false;
        out.levels.emplace_back(bytes.begin() + at + 4, bytes.begin() + at + 4 + size);
        at += 4 + ((size + 3) & ~3u);
    }
    return true;
}

}  // namespace KTXSamples
