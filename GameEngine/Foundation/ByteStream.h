// Bytes read or written in order: how the foundation's readers see a file or
// a buffer, so that they need nothing of the file system.
#pragma once

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // The bytes moved: fewer than asked at the end of the data or on failure.
    virtual int ReadBytes(void* out, int count) = 0;
    virtual int WriteBytes(const void* data, int count) = 0;
};
