// A bump arena over a chain of pages from the main heap. Memory lives until
// the arena is emptied (FreeAll keeps the pages, ReleaseAll frees them).
// Objects made by New<T> are destroyed when the arena is emptied, most
// recent first; NewNoDestruct<T> objects are simply dropped.
#pragma once

#include <new>

#include "Foundation/HeapType.h"

class LinearHeap {
public:
    // No page is taken before the first request.
    explicit LinearHeap(int pageSize, HeapType type = eHeapType_Default,
                        AllocTypes allocType = eAllocType_Default);
    ~LinearHeap();
    LinearHeap(const LinearHeap&) = delete;
    LinearHeap& operator=(const LinearHeap&) = delete;

    // `size` bytes at a multiple of `align` (a power of two); null when the
    // main heap has no room for a further page.
    void* Alloc(int size, int align = 4) {
        char* p = AlignUp(mpCursor, align);
        if (p && size >= 0 && size <= mpLimit - p) {
            mpCursor = p + size;
            return p;
        }
        return AllocSlow(size, align);
    }

    template <class T> T* New(int align = alignof(T));
    template <class T> T* NewNoDestruct(int align = alignof(T));
    template <class T> T* NewNoDestruct(int align, const T& copy);

    // Runs the pending destructors and empties every page, keeping them.
    void FreeAll();
    // Runs the pending destructors and gives every page back to the heap.
    void ReleaseAll();

    int GetNumPages() const;
    // Counts the emptyings: a record made in this arena is still there while
    // the count is the one it was made under.
    unsigned GetEpoch() const { return mEpoch; }

private:
    struct Page {
        Page* next;
        long  size;     // usable bytes after the header
    };
    struct Destructor {
        Destructor* next;
        void      (*destroy)(void*);
        void*       object;
    };

    static char* AlignUp(char* p, int align) {
        const unsigned long a = (unsigned long)(align > 1 ? align : 1);
        return (char*)(((unsigned long)p + a - 1) & ~(a - 1));
    }
    static char* PageData(Page* page);
    template <class T> static void Destroy(void* p) { static_cast<T*>(p)->~T(); }

    void* AllocSlow(int size, int align);
    void  Enter(Page* page);
    void  RunDestructors();

    int         mPageSize;
    HeapType    mHeapType;
    Page*       mpFirst = nullptr;
    Page*       mpCurrent = nullptr;
    char*       mpCursor = nullptr;
    char*       mpLimit = nullptr;
    Destructor* mpDestructors = nullptr;
    unsigned    mEpoch = 0;
};

template <class T>
T* LinearHeap::New(int align) {
    Destructor* d = (Destructor*)Alloc(sizeof(Destructor), alignof(Destructor));
    void* mem = d ? Alloc(sizeof(T), align > int(alignof(T)) ? align : int(alignof(T))) : nullptr;
    if (!mem) return nullptr;
    T* object = new (mem) T();
    *d = {mpDestructors, &Destroy<T>, object};
    mpDestructors = d;
    return object;
}

template <class T>
T* LinearHeap::NewNoDestruct(int align) {
    void* mem = Alloc(sizeof(T), align > int(alignof(T)) ? align : int(alignof(T)));
    return mem ? new (mem) T() : nullptr;
}

template <class T>
T* LinearHeap::NewNoDestruct(int align, const T& copy) {
    void* mem = Alloc(sizeof(T), align > int(alignof(T)) ? align : int(alignof(T)));
    return mem ? new (mem) T(copy) : nullptr;
}
