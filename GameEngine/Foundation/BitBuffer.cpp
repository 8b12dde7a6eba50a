// Bit-field reading over little-endian bytes.
#include "Foundation/BitBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Bits [bitPos, bitPos + count) of a little-endian byte stream, taking bytes
// through fetch(index); at most five bytes cover a 32-bit field.
template <class Fetch>
static uint32_t Gather(int bitPos, int count, Fetch fetch) {
    if (count <= 0) return 0;
    const int first = bitPos >> 3;
    const int shift = bitPos & 7;
    const int nBytes = (shift + count + 7) >> 3;
    uint64_t acc = 0;
    for (int i = 0; i < nBytes; ++i) acc |= (uint64_t)fetch(first + i) << (8 * i);
    acc >>= shift;
    return count >= 32 ? (uint32_t)acc : (uint32_t)(acc & ((1ull << count) - 1));
}

uint32_t BitBufferReadOffset(const void* data, int bitPos, int bitCount) {
    assert(bitPos >= 0 && bitCount <= 32);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return Gather(bitPos, std::min(bitCount, 32), [bytes](int i) { return bytes[i]; });
}

float Decompress(unsigned long code, int bits, float lo, float hi) {
    if (lo > hi) std::swap(lo, hi);
    if (bits <= 0) return lo;
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (uint32_t)((1ull << bits) - 1);
    const float v = lo + (hi - lo) * (float)((uint32_t)code & mask) / (float)mask;
    return std::clamp(v, lo, hi);
}

BitBuffer::~BitBuffer() { Release(); }

BitBuffer::BitBuffer(const BitBuffer& other) { *this = other; }

BitBuffer& BitBuffer::operator=(const BitBuffer& other) {
    if (this == &other) return *this;
    if (other.mbOwnsData) {
        SetSizeInBytes(other.GetBufferSizeInBytes());
        if (mpData) std::memcpy(mpData, other.mpData, other.GetBufferSizeInBytes());
    } else {
        Release();
        mpData = other.mpData;
    }
    mSizeInBits = other.mSizeInBits;
    mPosition = other.mPosition;
    mbOverrun = other.mbOverrun;
    return *this;
}

void BitBuffer::Release() {
    if (mbOwnsData) delete[] mpData;
    mpData = nullptr;
    mbOwnsData = false;
    mSizeInBits = 0;
}

void BitBuffer::SetBuffer(void* data, unsigned int bytes) {
    Release();
    mpData = static_cast<uint8_t*>(data);
    mSizeInBits = data ? bytes * 8u : 0u;
    mPosition = 0;
    mbOverrun = false;
}

void BitBuffer::SetSizeInBytes(unsigned int bytes) {
    Release();
    if (bytes) {
        mpData = new uint8_t[bytes]();
        mbOwnsData = true;
    }
    mSizeInBits = bytes * 8u;
    mPosition = 0;
    mbOverrun = false;
}

uint32_t BitBuffer::ReadAt(int bitPos, int count) const {
    assert(count >= 0 && count <= 32);
    const int nBytes = (int)GetBufferSizeInBytes();
    const uint8_t* bytes = mpData;
    return Gather(bitPos, std::clamp(count, 0, 32), [bytes, nBytes](int i) -> uint8_t {
        return (i >= 0 && i < nBytes) ? bytes[i] : 0;
    });
}

uint32_t BitBuffer::ReadBits(int count) {
    if (count > 0 && (mPosition < 0 || (int64_t)mPosition + std::min(count, 32) > (int64_t)mSizeInBits))
        mbOverrun = true;
    const uint32_t v = ReadAt(mPosition, count);
    mPosition += std::clamp(count, 0, 32);
    return v;
}

float BitBuffer::ReadFloat() {
    const uint32_t bits = ReadBits(32);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int BitBuffer::ReadBitBlocksOffset(int bitPos, uint32_t* out, const int* widths, int n) const {
    for (int i = 0; i < n; ++i) {
        const int w = std::clamp(widths[i], 0, 32);
        out[i] = ReadAt(bitPos, w);
        bitPos += w;
    }
    return bitPos;
}
