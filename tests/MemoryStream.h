// A byte stream over memory, for the tests and fuzz targets of readers that
// take one: written at the end, read from the front.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "Foundation/ByteStream.h"

struct MemoryStream : ByteStream {
    std::vector<char> mBytes;
    size_t mAt = 0;
    int ReadBytes(void* out, int count) override {
        const size_t n = std::min(size_t(count < 0 ? 0 : count), mBytes.size() - mAt);
        if (n == 0) return 0;   // an empty vector's data() may be null, which memcpy may not get
        std::memcpy(out, mBytes.data() + mAt, n);
        mAt += n;
        return int(n);
    }
    int WriteBytes(const void* data, int count) override {
        mBytes.insert(mBytes.end(), static_cast<const char*>(data), static_cast<const char*>(data) + count);
        return count;
    }
};
