// BinaryBuffer storage.
#include "Foundation/BinaryBuffer.h"

#include <cstring>
#include <utility>

BinaryBuffer::~BinaryBuffer() { Clear(); }

BinaryBuffer::BinaryBuffer(const BinaryBuffer& other) { SetData(other.mDataSize, other.mpData); }

BinaryBuffer& BinaryBuffer::operator=(const BinaryBuffer& other) {
    if (this != &other) SetData(other.mDataSize, other.mpData);
    return *this;
}

BinaryBuffer::BinaryBuffer(BinaryBuffer&& other) noexcept
    : mpData(std::exchange(other.mpData, nullptr)), mDataSize(std::exchange(other.mDataSize, 0)) {}

BinaryBuffer& BinaryBuffer::operator=(BinaryBuffer&& other) noexcept {
    if (this != &other) {
        Clear();
        mpData = std::exchange(other.mpData, nullptr);
        mDataSize = std::exchange(other.mDataSize, 0);
    }
    return *this;
}

void BinaryBuffer::SetData(int size, const void* data) {
    char* fresh = nullptr;
    if (size > 0) {
        fresh = new char[(size_t)size]();
        if (data) std::memcpy(fresh, data, (size_t)size);
    }
    Clear();
    mpData = fresh;
    mDataSize = size > 0 ? size : 0;
}

void BinaryBuffer::Clear() {
    delete[] mpData;
    mpData = nullptr;
    mDataSize = 0;
}

bool BinaryBuffer::operator==(const BinaryBuffer& other) const {
    return mDataSize == other.mDataSize && (mDataSize == 0 || std::memcmp(mpData, other.mpData, (size_t)mDataSize) == 0);
}
