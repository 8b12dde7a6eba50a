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

    // Null only when the main heap is exhausted as well.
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
    explicit TempArray(int count) : TempBuffer(count * int(sizeof(T)), int(alignof(T))), mCount(count) {
        if (Get()) memset(Get(), 0, size_t(count) * sizeof(T));
    }

    T*  GetData() const { return static_cast<T*>(Get()); }
    T&  operator[](int i) const { return GetData()[i]; }
    int GetCount() const { return mCount; }

private:
    int mCount;
};
