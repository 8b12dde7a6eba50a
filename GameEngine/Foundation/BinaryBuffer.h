// BinaryBuffer: an owned byte blob (shader texts, texture payloads). Copies
// copy the bytes; in a stream it is a signed 32-bit count and then the bytes.
#pragma once

class BinaryBuffer {
public:
    BinaryBuffer() = default;
    ~BinaryBuffer();
    BinaryBuffer(const BinaryBuffer& other);
    BinaryBuffer& operator=(const BinaryBuffer& other);
    BinaryBuffer(BinaryBuffer&& other) noexcept;
    BinaryBuffer& operator=(BinaryBuffer&& other) noexcept;

    // Copies size bytes from data (zeroed when data is null); a size of 0 or
    // less empties the buffer.
    void SetData(int size, const void* data);
    void Clear();

    int GetDataSize() const { return mDataSize; }
    char* GetData() { return mpData; }
    const char* GetData() const { return mpData; }

    bool operator==(const BinaryBuffer& other) const;
    bool operator!=(const BinaryBuffer& other) const { return !(*this == other); }

private:
    char* mpData = nullptr;
    int   mDataSize = 0;
};
