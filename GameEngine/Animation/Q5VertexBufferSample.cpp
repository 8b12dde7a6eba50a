// Vertex sample data: allocation, copy on write, accumulation and the stream form.
#include "Animation/Q5VertexBufferSample.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Animation/AnimationAdditiveMixer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"

Q5HeapAllocator Q5HeapAllocator::Instance;
Q5FastTempAllocator Q5FastTempAllocator::Instance;

void* Q5HeapAllocator::Allocate(int bytes) { return ::operator new((size_t)(bytes > 0 ? bytes : 1)); }
void Q5HeapAllocator::Deallocate(void* block) { ::operator delete(block); }

namespace {
// A fast-buffer block or a heap block: the header says which.
struct TempHeader {
    uint32_t mOnHeap;
    uint32_t mPad[3];
};
}  // namespace

void* Q5FastTempAllocator::Allocate(int bytes) {
    const int total = (bytes > 0 ? bytes : 1) + (int)sizeof(TempHeader);
    TempHeader* h = static_cast<TempHeader*>(Thread::AllocFastBuffer(total));
    const bool onHeap = h == nullptr;
    if (onHeap) h = static_cast<TempHeader*>(::operator new((size_t)total));
    h->mOnHeap = onHeap ? 1u : 0u;
    return h + 1;
}

void Q5FastTempAllocator::Deallocate(void* block) {
    if (!block) return;
    TempHeader* h = static_cast<TempHeader*>(block) - 1;
    if (h->mOnHeap) ::operator delete(h);
}

// ---- Data

GPool& Q5VertexSampleDataBase::Pool() {
    static GPool sPool(false, "Q5VertexSampleDataBase",
                       (int)std::max(sizeof(Q5PositionSampleData), sizeof(Q5NormalSampleData)), 256, 64);
    return sPool;
}

void* Q5VertexSampleDataBase::operator new(size_t size) { return Pool().Alloc((int)size, "Q5VertexSampleDataBase"); }
void Q5VertexSampleDataBase::operator delete(void* block) {
    if (block) Pool().Free(block);
}

Q5VertexSampleDataBase::Q5VertexSampleDataBase(const Q5VertexSampleDataBase& other, IQ5Allocator* allocator)
    : mpAllocator(allocator), mNumVerts(other.mNumVerts), mVertSize(other.mVertSize) {
    const size_t bytes = (size_t)mNumVerts * (size_t)mVertSize;
    if (bytes) {
        mpData = static_cast<uint8_t*>(mpAllocator->Allocate((int)bytes));
        std::memcpy(mpData, other.mpData, bytes);
    }
}

Q5VertexSampleDataBase::~Q5VertexSampleDataBase() {
    if (mpData) mpAllocator->Deallocate(mpData);
    mpData = nullptr;
}

void Q5VertexSampleDataBase::SetNumVerts(int n) {
    if (n == mNumVerts || n < 0) return;
    const size_t bytes = (size_t)n * (size_t)mVertSize;
    uint8_t* data = bytes ? static_cast<uint8_t*>(mpAllocator->Allocate((int)bytes)) : nullptr;
    if (data) std::memset(data, 0, bytes);
    if (mpData) {
        if (data) std::memcpy(data, mpData, (size_t)std::min(n, mNumVerts) * (size_t)mVertSize);
        mpAllocator->Deallocate(mpData);
    }
    mpData = data;
    mNumVerts = n;
}

void Q5VertexSampleDataBase::ModifyRefCount(int delta) {
    mRefCount += delta;
    if (mRefCount <= 0) delete this;
}

void Q5VertexSampleDataBase::ScaledAccumulate(const Q5VertexSampleDataBase& other, float w, int first) {
    if (other.mNumVerts == 0) return;
    if (mNumVerts < other.mNumVerts) SetNumVerts(other.mNumVerts);
    const int n = std::min(other.mNumVerts, mNumVerts - first);
    for (int i = 0; i < n; ++i) {
        float* d = GetData(first + i);
        const float* s = other.GetData(i);
        for (int k = 0; k < 3; ++k) d[k] += w * s[k];
    }
}

void Q5VertexSampleDataBase::BlendAccumulate(const Q5VertexSampleDataBase& other, float w, int first) {
    if (other.mNumVerts == 0) return;
    if (mNumVerts < other.mNumVerts) SetNumVerts(other.mNumVerts);
    const int n = std::min(other.mNumVerts, mNumVerts - first);
    for (int i = 0; i < n; ++i) {
        float* d = GetData(first + i);
        const float* s = other.GetData(i);
        for (int k = 0; k < 3; ++k) d[k] += (s[k] - d[k]) * w;
    }
}

void Q5NormalSampleData::Finalize() {
    for (int i = 0; i < mNumVerts; ++i) {
        float* v = GetData(i);
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length < 1e-20f) continue;
        for (int k = 0; k < 3; ++k) v[k] /= length;
    }
}

bool Q5VertexSampleDataBase::Serialize(MetaStream* stream) {
    int numVerts = mNumVerts, vertSize = mVertSize;
    stream->serialize_int(numVerts);
    stream->serialize_int(vertSize);
    if (stream->IsWrite()) {
        if (mpData) stream->serialize_bytes(mpData, mNumVerts * mVertSize);
        return true;
    }
    // Both counts come from the file: bound them before they are multiplied.
    if (stream->GetErrorBits() || vertSize != kVertSize || numVerts < 0 || numVerts > kMaxVerts ||
        (int64_t)numVerts * vertSize > stream->GetBytesRemaining()) {
        ConsoleMessage(0) << "Q5VertexSampleDataBase::Serialize: \"" << stream->GetName() << "\": " << numVerts
                          << " vertices of " << vertSize << " bytes do not fit\n";
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return false;
    }
    mVertSize = vertSize;
    SetNumVerts(numVerts);
    if (numVerts) stream->serialize_bytes(mpData, numVerts * vertSize);
    return stream->GetErrorBits() == 0;
}

void Q5VertexSampleDataBase::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Q5VertexSampleDataBase, mNumVerts);
    META_MEMBER(pDesc, Q5VertexSampleDataBase, mVertSize);
}

// ---- Sample operations

template <class D, class A>
MetaOpResult Q5VertexBufferSample<D, A>::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                                 const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    auto* s = static_cast<Q5VertexBufferSample*>(pObj);
    return stream && s->_GetData().Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class D, class A>
MetaOpResult Q5VertexBufferSample<D, A>::MetaOperation_CreateAnimMixer(void*, const MetaClassDescription*,
                                                                       const MetaMemberDescription*, void* pUserData) {
    auto** slot = static_cast<AnimationMixerBase**>(pUserData);
    if (!slot) return eMetaOp_Fail;
    *slot = new AnimationMixer<Q5VertexBufferSample, 0>();
    return eMetaOp_Succeed;
}

template <class D, class A>
MetaOpResult Q5VertexBufferSample<D, A>::MetaOperation_CreateAnimAdditiveMixer(void*, const MetaClassDescription*,
                                                                               const MetaMemberDescription*,
                                                                               void* pUserData) {
    auto** slot = static_cast<AnimationMixerBase**>(pUserData);
    if (!slot) return eMetaOp_Fail;
    *slot = new AnimationAdditiveMixer<Q5VertexBufferSample, 0>();
    return eMetaOp_Succeed;
}

template class Q5VertexBufferSample<Q5PositionSampleData, Q5HeapAllocator>;
template class Q5VertexBufferSample<Q5NormalSampleData, Q5HeapAllocator>;

void Q5VertexBufferSample_RegisterTypes() {
    MetaClassDescription_Typed<Q5PositionSample>::GetMetaClassDescription();
    MetaClassDescription_Typed<Q5NormalSample>::GetMetaClassDescription();
}
