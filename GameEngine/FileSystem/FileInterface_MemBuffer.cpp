// Memory-window file.
#include "FileSystem/FileInterface_MemBuffer.h"

#include <algorithm>
#include <cstring>

void FileInterface_MemBuffer::SetBuffer(char* buffer, int size, int basePosition, bool writable) {
    mpBuffer = buffer;
    mSize = std::max(size, 0);
    mBase = basePosition;
    mbWritable = writable;
}

int FileInterface_MemBuffer::Seek(int offset, int whence) {
    if (whence == eSeek_Begin) mPosition = offset;
    else if (whence == eSeek_Current) mPosition += offset;
    else if (whence == eSeek_End) mPosition = (int)FileSize() - offset;
    return mPosition;
}

int FileInterface_MemBuffer::Available(int count) const {
    if (!mpBuffer || count <= 0 || mPosition < mBase || mPosition >= mBase + mSize) return 0;
    return std::min(count, mBase + mSize - mPosition);
}

int FileInterface_MemBuffer::Read(char* buffer, int count) {
    const int n = Available(count);
    if (n > 0) std::memcpy(buffer, mpBuffer + (mPosition - mBase), n);
    mPosition += n;
    return n;
}

int FileInterface_MemBuffer::Write(const char* buffer, int count) {
    if (!mbWritable) return 0;
    const int n = Available(count);
    if (n > 0) std::memcpy(mpBuffer + (mPosition - mBase), buffer, n);
    mPosition += n;
    return n;
}
