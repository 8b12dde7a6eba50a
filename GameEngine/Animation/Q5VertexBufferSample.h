// Per-vertex animation values: a whole array of vertex vectors as one value.
// Samples share their data by reference count and copy it only when written,
// so a sample is one pointer wide and copies in constant time.
#pragma once

#include <cstdint>

#include "Foundation/GPool.h"
#include "Foundation/Vector.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperationDescription.h"

class MetaStream;

class IQ5Allocator {
public:
    virtual ~IQ5Allocator() = default;
    virtual void* Allocate(int bytes) = 0;
    virtual void  Deallocate(void* block) = 0;
};

// The main heap.
class Q5HeapAllocator : public IQ5Allocator {
public:
    void* Allocate(int bytes) override;
    void  Deallocate(void* block) override;
    static Q5HeapAllocator Instance;
};

// The thread's per-frame fast buffer, the heap when it is full; blocks of the
// fast buffer go back with its next rewind, not one by one.
class Q5FastTempAllocator : public IQ5Allocator {
public:
    void* Allocate(int bytes) override;
    void  Deallocate(void* block) override;
    static Q5FastTempAllocator Instance;
};

class Q5VertexSampleDataBase {
public:
    static constexpr int kVertSize = 12;   // three floats
    // Counts read from files stay below this (16M vertices).
    static constexpr int kMaxVerts = 1 << 24;

    explicit Q5VertexSampleDataBase(IQ5Allocator* allocator) : mpAllocator(allocator) {}
    // A private copy of other's vertices on the given allocator, not yet held.
    Q5VertexSampleDataBase(const Q5VertexSampleDataBase& other, IQ5Allocator* allocator);
    Q5VertexSampleDataBase(const Q5VertexSampleDataBase&) = delete;
    Q5VertexSampleDataBase& operator=(const Q5VertexSampleDataBase&) = delete;
    virtual ~Q5VertexSampleDataBase();

    static void* operator new(size_t size);
    static void  operator delete(void* block);

    // Vertex i; callers pass 0 .. mNumVerts - 1.
    float* GetData(int i) { return reinterpret_cast<float*>(mpData + (size_t)mVertSize * (size_t)i); }
    const float* GetData(int i) const { return reinterpret_cast<const float*>(mpData + (size_t)mVertSize * (size_t)i); }
    int  GetNumVerts() const { return mNumVerts; }
    int  GetRefCount() const { return mRefCount; }
    // Resizes, keeping the first vertices and zero-filling new ones.
    void SetNumVerts(int n);
    // At zero the data goes back to its allocator and the object to its pool.
    void ModifyRefCount(int delta);

    // this[first + i] += w * other[i], growing to other's count first.
    void ScaledAccumulate(const Q5VertexSampleDataBase& other, float w, int first);
    // this[first + i] moves towards other[i] by w.
    void BlendAccumulate(const Q5VertexSampleDataBase& other, float w, int first);
    virtual void Finalize() {}
    virtual Q5VertexSampleDataBase* MakeCopy(IQ5Allocator* allocator) const = 0;

    // The two counts, then the raw vertices. A read refuses vertex sizes other
    // than 12 and counts the stream cannot hold.
    bool Serialize(MetaStream* stream);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    IQ5Allocator* mpAllocator;
    int           mRefCount = 0;
    int           mNumVerts = 0;
    int           mVertSize = kVertSize;
    uint8_t*      mpData = nullptr;

private:
    static GPool& Pool();
};

class Q5PositionSampleData : public Q5VertexSampleDataBase {
public:
    using Q5VertexSampleDataBase::Q5VertexSampleDataBase;
    Q5VertexSampleDataBase* MakeCopy(IQ5Allocator* allocator) const override {
        return new Q5PositionSampleData(*this, allocator);
    }
};

class Q5NormalSampleData : public Q5VertexSampleDataBase {
public:
    using Q5VertexSampleDataBase::Q5VertexSampleDataBase;
    // Every vector to length 1; vectors shorter than 1e-20 are left as they are.
    void Finalize() override;
    Q5VertexSampleDataBase* MakeCopy(IQ5Allocator* allocator) const override {
        return new Q5NormalSampleData(*this, allocator);
    }
};

template <class TData, class TAllocator>
class Q5VertexBufferSample {
public:
    Q5VertexBufferSample() = default;
    // New empty data on the allocator, held once.
    explicit Q5VertexBufferSample(IQ5Allocator* allocator) { Hold(new TData(allocator)); }
    Q5VertexBufferSample(const Q5VertexBufferSample& other) { Hold(other.mpSampleData); }
    Q5VertexBufferSample& operator=(const Q5VertexBufferSample& other) {
        if (other.mpSampleData != mpSampleData) {
            TData* old = mpSampleData;
            Hold(other.mpSampleData);
            if (old) old->ModifyRefCount(-1);
        }
        return *this;
    }
    ~Q5VertexBufferSample() { Release(); }

    bool HasData() const { return mpSampleData != nullptr; }
    const TData* GetSampleData() const { return mpSampleData; }
    // The data to read; empty heap data is made first when there is none.
    const TData& _GetConstData() const {
        if (!mpSampleData) const_cast<Q5VertexBufferSample*>(this)->Hold(new TData(&Q5HeapAllocator::Instance));
        return *mpSampleData;
    }
    // The data to write, private to this sample (copied when shared).
    TData& _GetData() {
        if (!mpSampleData) {
            Hold(new TData(&TAllocator::Instance));
        } else if (mpSampleData->GetRefCount() > 1) {
            TData* copy = static_cast<TData*>(mpSampleData->MakeCopy(&TAllocator::Instance));
            TData* old = mpSampleData;
            Hold(copy);
            old->ModifyRefCount(-1);
        }
        return *mpSampleData;
    }

    void BlendAccumulate(const Q5VertexBufferSample& other, float w, int first) {
        if (first == 0 && w > 0.999999f && !mpSampleData) { *this = other; return; }
        _GetData().BlendAccumulate(other._GetConstData(), w, first);
    }
    void ScaledAccumulate(const Q5VertexBufferSample& other, float w, int first) {
        if (first == 0 && w > 0.999999f && !mpSampleData) { *this = other; return; }
        _GetData().ScaledAccumulate(other._GetConstData(), w, first);
    }
    void Copy(const Q5VertexBufferSample& other) {
        const TData& src = other._GetConstData();
        TData& dst = _GetData();
        if (&src == &dst) return;
        dst.SetNumVerts(src.GetNumVerts());
        for (int i = 0; i < src.GetNumVerts(); ++i)
            for (int k = 0; k < 3; ++k) dst.GetData(i)[k] = src.GetData(i)[k];
    }
    void Swap(Q5VertexBufferSample& other) {
        TData* t = mpSampleData;
        mpSampleData = other.mpSampleData;
        other.mpSampleData = t;
    }
    void Finalize() {
        if (mpSampleData) _GetData().Finalize();
    }

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData);
    static MetaOpResult MetaOperation_CreateAnimMixer(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                      void* pUserData);
    static MetaOpResult MetaOperation_CreateAnimAdditiveMixer(void*, const MetaClassDescription*,
                                                              const MetaMemberDescription*, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        pDesc->mClassSize = sizeof(Q5VertexBufferSample);
        pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
        pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimMixer, &MetaOperation_CreateAnimMixer);
        pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimAdditiveMixer, &MetaOperation_CreateAnimAdditiveMixer);
    }

private:
    void Hold(TData* data) {
        mpSampleData = data;
        if (data) data->ModifyRefCount(1);
    }
    void Release() {
        if (mpSampleData) mpSampleData->ModifyRefCount(-1);
        mpSampleData = nullptr;
    }

    TData* mpSampleData = nullptr;
};

using Q5PositionSample = Q5VertexBufferSample<Q5PositionSampleData, Q5HeapAllocator>;
using Q5NormalSample = Q5VertexBufferSample<Q5NormalSampleData, Q5HeapAllocator>;

// How mixers treat samples: a shared blend, a weighted sum, an additive sum.
template <class D, class A>
void AnimBlendOf(Q5VertexBufferSample<D, A>& v, const Q5VertexBufferSample<D, A>& g, float t) {
    v.BlendAccumulate(g, t, 0);
}
template <class D, class A>
void AnimScaledAccumulateOf(Q5VertexBufferSample<D, A>& acc, const Q5VertexBufferSample<D, A>& v, float w) {
    acc.ScaledAccumulate(v, w, 0);
}
template <class D, class A>
void AnimAdditiveCombineOf(Q5VertexBufferSample<D, A>& v, const Q5VertexBufferSample<D, A>& a, const float* k) {
    v.ScaledAccumulate(a, k[0], 0);
    v.Finalize();
}

// Registers the two sample types and their operations.
void Q5VertexBufferSample_RegisterTypes();
