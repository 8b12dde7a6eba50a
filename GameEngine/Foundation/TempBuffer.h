// Scoped scratch memory from the calling thread's temp buffer, given back
// when the holder goes. When the buffer has no room the block comes from the
// main heap (32-byte aligned) and the fallback is logged.
#pragma once

#include <cstring>
#include <type_traits>

class TempBuffer {
public:
    explicit TempBuffer(int size);
    ~TempBuffer();
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;

    // Null when the size is negative or the main heap is exhausted as well.
    void* Get() const { return mpBuffer; }
    bool  IsFromHeap() const { return mbFromHeap; }

protected:
    TempBuffer(int size, int align);

private:
    void* mpBuffer = nullptr;
    int   mMarker = 0;
    bool  mbFromHeap = false;
};

// A zero-filled scratch array of `count` elements.
template <class T>
class TempArray : public TempBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "scratch arrays hold plain data");

public:
    // A count whose byte size does not fit an int fails: no memory, count 0.
    explicit TempArray(int count) : TempBuffer(ByteSize(count), int(alignof(T))), mCount(Get() ? count : 0) {
        if (Get() && mCount > 0) memset(Get(), 0, size_t(unsigned(mCount)) * sizeof(T));
    }

    T*  GetData() const { return static_cast<T*>(Get()); }
    T&  operator[](int i) const { return GetData()[i]; }
    int GetCount() const { return mCount; }

private:
    static int ByteSize(int count) {
        const long long bytes = (long long)count * (long long)sizeof(T);
        return count < 0 || bytes > 0x7FFFFFFF ? -1 : (int)bytes;
    }

    int mCount;
};
