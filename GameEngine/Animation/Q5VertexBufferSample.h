// Vertex-buffer samples: the animated value type of a mesh's vertex positions
// or normals, a whole array of three-float vectors. Samples share their data
// by reference count and copy it only when written (copy on write), so mixing
// many values copies vertex data at most once per written sample.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Foundation/IQ5Allocator.h"
#include "Foundation/Vector.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

class MetaStream;

// One shared block of per-vertex data, from the pool "Q5VertexSampleDataBase".
class Q5VertexSampleDataBase {
public:
    explicit Q5VertexSampleDataBase(IQ5Allocator& allocator) : mpAllocator(&allocator) {}
    // The other's vertices in a new block from the allocator, held by nobody yet.
    Q5VertexSampleDataBase(const Q5VertexSampleDataBase& other, IQ5Allocator& allocator);
    Q5VertexSampleDataBase(const Q5VertexSampleDataBase&) = delete;
    Q5VertexSampleDataBase& operator=(const Q5VertexSampleDataBase&) = delete;
    virtual ~Q5VertexSampleDataBase();

    // At 0 the block goes back to its allocator and the object to its pool.
    void ModifyRefCount(int delta);
    int  GetRefCount() const { return mRefCount; }
    int  GetNumVerts() const { return mNumVerts; }
    // Resized keeping the first vertices; new ones are zero.
    void SetNumVerts(int n);
    Vector3*       GetData(int i) { return reinterpret_cast<Vector3*>(mpData + (size_t)i * (size_t)mVertSize); }
    const Vector3* GetData(int i) const { return reinterpret_cast<const Vector3*>(mpData + (size_t)i * (size_t)mVertSize); }

    // this[first + i] += w * other[i], or moves towards other[i] by w; grown to
    // the other's count first. An empty other changes nothing.
    void ScaledAccumulate(const Q5VertexSampleDataBase& other, float w, int first);
    void BlendAccumulate(const Q5VertexSampleDataBase& other, float w, int first);

    bool Serialize(MetaStream* stream);

    static void* operator new(size_t size);
    static void  operator delete(void* p);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    IQ5Allocator* mpAllocator;
    int32_t       mRefCount = 0;
    int32_t       mNumVerts = 0;
    int32_t       mVertSize = 12;
    uint8_t*      mpData = nullptr;
};

inline void PtrModifyRefCount(Q5VertexSampleDataBase* d, int delta) { d->ModifyRefCount(delta); }

class Q5PositionSampleData : public Q5VertexSampleDataBase {
public:
    using Q5VertexSampleDataBase::Q5VertexSampleDataBase;
    void Finalize() {}
};

class Q5NormalSampleData : public Q5VertexSampleDataBase {
public:
    using Q5VertexSampleDataBase::Q5VertexSampleDataBase;
    // Every vector to unit length (vectors shorter than 1e-20 stay).
    void Finalize();
};

template <class TData, class TAllocator>
class Q5VertexBufferSample {
public:
    Q5VertexBufferSample() = default;
    explicit Q5VertexBufferSample(IQ5Allocator& allocator) { Hold(new TData(allocator)); }
    Q5VertexBufferSample(const Q5VertexBufferSample& o) { Hold(o.mpSampleData); }
    Q5VertexBufferSample& operator=(const Q5VertexBufferSample& o) {
        if (o.mpSampleData != mpSampleData) {
            TData* old = mpSampleData;
            Hold(o.mpSampleData);
            if (old) old->ModifyRefCount(-1);
        }
        return *this;
    }
    ~Q5VertexBufferSample() { Release(); }

    bool HasData() const { return mpSampleData != nullptr; }
    const TData* GetSharedData() const { return mpSampleData; }
    // The data for reading; made empty (on the main heap) when there is none.
    const TData& _GetConstData() {
        if (!mpSampleData) Hold(new TData(Q5HeapAllocator::Instance));
        return *mpSampleData;
    }
    // The data for writing: made when there is none, copied when shared.
    TData& _GetData() {
        if (!mpSampleData) {
            Hold(new TData(TAllocator::Instance));
        } else if (mpSampleData->GetRefCount() > 1) {
            TData* own = new TData(*mpSampleData, TAllocator::Instance);
            TData* old = mpSampleData;
            Hold(own);
            old->ModifyRefCount(-1);
        }
        return *mpSampleData;
    }

    // A sample without data adds nothing (it reads as no vertices).
    template <class A>
    void ScaledAccumulate(const Q5VertexBufferSample<TData, A>& other, float w, int first) {
        if (!other.mpSampleData || ShareInstead(other, w, first)) return;
        _GetData().ScaledAccumulate(*other.mpSampleData, w, first);
    }
    template <class A>
    void BlendAccumulate(const Q5VertexBufferSample<TData, A>& other, float w, int first) {
        if (!other.mpSampleData || ShareInstead(other, w, first)) return;
        _GetData().BlendAccumulate(*other.mpSampleData, w, first);
    }
    // What a mixer does to its result: normals back to unit length.
    void FinalizeMix() {
        if constexpr (std::is_same_v<TData, Q5NormalSampleData>)
            if (mpSampleData) _GetData().Finalize();
    }
    void Swap(Q5VertexBufferSample& other) { std::swap(mpSampleData, other.mpSampleData); }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    TData* mpSampleData = nullptr;

private:
    template <class, class> friend class Q5VertexBufferSample;
    // Weight 1 into an empty sample: its data is the other's.
    template <class A>
    bool ShareInstead(const Q5VertexBufferSample<TData, A>& other, float w, int first) {
        if (first != 0 || w <= 0.999999f || mpSampleData || !other.mpSampleData) return false;
        Hold(other.mpSampleData);
        return true;
    }
    void Hold(TData* d) {
        mpSampleData = d;
        if (d) d->ModifyRefCount(1);
    }
    void Release() {
        if (mpSampleData) mpSampleData->ModifyRefCount(-1);
        mpSampleData = nullptr;
    }
};

template <class T> struct IsVertexSample : std::false_type {};
template <class TData, class TAllocator>
struct IsVertexSample<Q5VertexBufferSample<TData, TAllocator>> : std::true_type {};

using Q5PositionSample = Q5VertexBufferSample<Q5PositionSampleData, Q5HeapAllocator>;
using Q5NormalSample = Q5VertexBufferSample<Q5NormalSampleData, Q5HeapAllocator>;

// Registers the two sample types with their serialize and mixer operations.
void Q5VertexBufferSample_RegisterTypes();
