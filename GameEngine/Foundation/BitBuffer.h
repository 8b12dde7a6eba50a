// BitBuffer: a reader of bit fields over bytes, and the stateless field reader
// and range decompression that packed animation streams use. Fields are read
// least significant bit first from little-endian 32-bit words (bit k of the
// stream is bit k % 8 of byte k / 8); a field may span two words, holds at most
// 32 bits, and a 0-bit field reads as 0.
#pragma once

#include <cstdint>

class BitBuffer {
public:
    BitBuffer() = default;
    ~BitBuffer();
    // A copy reads the same outside bytes; owned bytes are copied.
    BitBuffer(const BitBuffer& other);
    BitBuffer& operator=(const BitBuffer& other);

    // Frees owned data, then reads the given outside bytes (not owned) from position 0.
    void SetBuffer(void* data, unsigned int bytes);
    // Frees owned data, then owns n zeroed bytes, position 0.
    void SetSizeInBytes(unsigned int bytes);

    void SetPosition(int bitPos) { mPosition = bitPos; }
    int GetPosition() const { return mPosition; }
    unsigned int GetSizeInBits() const { return mSizeInBits; }
    unsigned int GetBufferSizeInBytes() const { return (mSizeInBits + 7) / 8; }
    uint8_t* GetData() { return mpData; }
    const uint8_t* GetData() const { return mpData; }
    bool OwnsData() const { return mbOwnsData; }

    // Reads a field of 0 to 32 bits at the position and advances past it.
    // Bits outside the buffer read as 0, and mark the buffer overrun.
    uint32_t ReadBits(int count);
    // Whether a read went past the last bit: packed data that claims more bits
    // than it holds is damaged, and its readers fail on this.
    bool IsOverrun() const { return mbOverrun; }
    void SetOverrun() { mbOverrun = true; }
    bool ReadBool() { return ReadBits(1) != 0; }
    // 32 raw bits as an IEEE single.
    float ReadFloat();

    // Reads n consecutive fields of the given widths from a bit position into
    // out, without moving the reader; returns the position after them.
    int ReadBitBlocksOffset(int bitPos, uint32_t* out, const int* widths, int n) const;

private:
    uint32_t ReadAt(int bitPos, int count) const;
    void Release();

    uint8_t*     mpData = nullptr;
    unsigned int mSizeInBits = 0;
    int          mPosition = 0;
    bool         mbOwnsData = false;
    bool         mbOverrun = false;
};

// One field of 0 to 32 bits at a bit position, with no reader state. The
// caller's data must hold the field's bytes (streams are padded to 4 bytes).
uint32_t BitBufferReadOffset(const void* data, int bitPos, int bitCount);

// With lo and hi put in order and mask = 2^bits - 1:
// lo + (hi - lo) * (code & mask) / mask, clamped to [lo, hi]. 0 bits give lo.
float Decompress(unsigned long code, int bits, float lo, float hi);
