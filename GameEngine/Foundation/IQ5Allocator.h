// Allocator interface for code that takes its memory from a choice of
// sources: the main heap, or the calling thread's scratch buffers.
#pragma once

class IQ5Allocator {
public:
    virtual void* Allocate(int size) = 0;
    virtual void  Deallocate(void* block) = 0;

protected:
    ~IQ5Allocator() = default;
};

class Q5HeapAllocator final : public IQ5Allocator {
public:
    static Q5HeapAllocator Instance;
    void* Allocate(int size) override;
    void  Deallocate(void* block) override;
};

// Memory from the fast buffer, else from the temp buffer; it is given back
// by rewinding the buffers' markers, so Deallocate does nothing.
class Q5FastTempAllocator final : public IQ5Allocator {
public:
    static Q5FastTempAllocator Instance;
    void* Allocate(int size) override;
    void  Deallocate(void* block) override;
};
