// Fixtures made by Debian's command-line tools (sox, oggenc, oggdec, speexenc,
// speexdec, espeak-ng) in a scratch folder, and small readers for what they give.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestTempDir.h"

namespace fs = std::filesystem;

// Runs a tool; the test fails when it does.
inline bool RunTool(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(rc, 0) << command;
    return rc == 0;
}

inline std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<int16_t> ReadRawS16(const fs::path& p) {
    const auto b = ReadBytes(p);
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(b[2 * i] | b[2 * i + 1] << 8);
    return s;
}

// The samples of a 16-bit mono WAV with a plain 44-byte header (ours, and sox's).
inline std::vector<int16_t> ReadWavS16(const fs::path& p, int* rate = nullptr) {
    const auto b = ReadBytes(p);
    if (b.size() < 44) return {};
    if (rate) *rate = int(b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24);
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        if (!std::memcmp(&b[at], "data", 4)) {
            std::vector<int16_t> s((std::min<size_t>(size, b.size() - at - 8)) / 2);
            for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(b[at + 8 + 2 * i] | b[at + 9 + 2 * i] << 8);
            return s;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

inline double Rms(const int16_t* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

// Power at one frequency (Goertzel).
inline double PowerAt(const int16_t* s, size_t n, double hz, double rate) {
    const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}
