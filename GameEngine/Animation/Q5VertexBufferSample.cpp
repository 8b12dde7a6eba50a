// Vertex sample data: the pooled shared blocks, their accumulation, their
// serialization and the type glue of the two sample types.
#include "Animation/Q5VertexBufferSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Animation/AnimationAdditiveMixer.h"
#include "Containers/MetaInitialize.h"
#include "Foundation/GPool.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

static GPool& SamplePool() {
    static GPool* sPool = new GPool(true, "Q5VertexSampleDataBase", (int)sizeof(Q5NormalSampleData), 64, 64);
    return *sPool;
}

void* Q5VertexSampleDataBase::operator new(size_t size) { return SamplePool().Alloc((int)size, "Q5VertexSampleDataBase"); }
void Q5VertexSampleDataBase::operator delete(void* p) {
    if (p) SamplePool().Free(p);
}

Q5VertexSampleDataBase::Q5VertexSampleDataBase(const Q5VertexSampleDataBase& other, IQ5Allocator& allocator)
    : mpAllocator(&allocator), mNumVerts(other.mNumVerts), mVertSize(other.mVertSize) {
    const size_t bytes = (size_t)mNumVerts * (size_t)mVertSize;
    if (bytes == 0) return;
    mpData = static_cast<uint8_t*>(mpAllocator->Allocate((int)bytes));
    std::memcpy(mpData, other.mpData, bytes);
}

Q5VertexSampleDataBase::~Q5VertexSampleDataBase() {
    if (mpData) mpAllocator->Deallocate(mpData);
    mpData = nullptr;
}

void Q5VertexSampleDataBase::ModifyRefCount(int delta) {
    mRefCount += delta;
    if (mRefCount <= 0) delete this;
}

void Q5VertexSampleDataBase::SetNumVerts(int n) {
    if (n == mNumVerts || n < 0) return;
    const size_t bytes = (size_t)n * (size_t)mVertSize;
    uint8_t* data = bytes ? static_cast<uint8_t*>(mpAllocator->Allocate((int)bytes)) : nullptr;
    if (data) std::memset(data, 0, bytes);
    if (mpData && data) std::memcpy(data, mpData, (size_t)std::min(n, mNumVerts) * (size_t)mVertSize);
    if (mpData) mpAllocator->Deallocate(mpData);
    mpData = data;
    mNumVerts = n;
}

void Q5VertexSampleDataBase::ScaledAccumulate(const Q5VertexSampleDataBase& other, float w, int first) {
    if (other.mNumVerts <= 0 || first < 0) return;
    if (mNumVerts < first + other.mNumVerts) SetNumVerts(first + other.mNumVerts);
    for (int i = 0; i < other.mNumVerts; ++i) *GetData(first + i) += *other.GetData(i) * w;
}

void Q5VertexSampleDataBase::BlendAccumulate(const Q5VertexSampleDataBase& other, float w, int first) {
    if (other.mNumVerts <= 0 || first < 0) return;
    if (mNumVerts < first + other.mNumVerts) SetNumVerts(first + other.mNumVerts);
    for (int i = 0; i < other.mNumVerts; ++i) {
        Vector3& v = *GetData(first + i);
        v += (*other.GetData(i) - v) * w;
    }
}

void Q5NormalSampleData::Finalize() {
    for (int i = 0; i < mNumVerts; ++i) {
        Vector3& v = *GetData(i);
        const float len = v.Length();
        if (len >= 1e-20f) v = v / len;
    }
}

// The count and vertex size, then the raw vertices. A read takes only the
// three-float layout and no more vertices than the stream still holds.
bool Q5VertexSampleDataBase::Serialize(MetaStream* stream) {
    if (!stream) return false;
    int count = mNumVerts, size = mVertSize;
    PerformMetaSerialize(stream, &count);
    PerformMetaSerialize(stream, &size);
    if (stream->IsRead()) {
        if (stream->GetErrorBits() || size != 12 || !stream->CheckCount(count, 12, "Q5VertexSampleDataBase"))
            return false;
        SetNumVerts(0);
        mVertSize = size;
        SetNumVerts(count);
    }
    if (mNumVerts > 0) stream->serialize_bytes(mpData, mNumVerts * mVertSize);
    return stream->GetErrorBits() == 0;
}

void Q5VertexSampleDataBase::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Q5VertexSampleDataBase, mNumVerts);
    META_MEMBER(pDesc, Q5VertexSampleDataBase, mVertSize);
}

namespace {

template <class S>
MetaOpResult SerializeSample(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUserData) {
    S* sample = static_cast<S*>(pObj);
    return sample->_GetData().Serialize(static_cast<MetaStream*>(pUserData)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class M>
MetaOpResult MakeMixer(void* pUserData) {
    AnimationMixerBase** slot = static_cast<AnimationMixerBase**>(pUserData);
    if (!slot) return eMetaOp_Fail;
    *slot = new M();
    return eMetaOp_Succeed;
}

template <class S>
MetaOpResult CreateMixer(void*, const MetaClassDescription*, const MetaMemberDescription*, void* pUserData) {
    return MakeMixer<AnimationMixer<S, 0>>(pUserData);
}

template <class S>
MetaOpResult CreateAdditiveMixer(void*, const MetaClassDescription*, const MetaMemberDescription*, void* pUserData) {
    return MakeMixer<AnimationAdditiveMixer<S, 0>>(pUserData);
}

}  // namespace

template <class TData, class TAllocator>
void Q5VertexBufferSample<TData, TAllocator>::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    using S = Q5VertexBufferSample<TData, TAllocator>;
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SerializeSample<S>);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimMixer, &CreateMixer<S>);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimAdditiveMixer, &CreateAdditiveMixer<S>);
}

template class Q5VertexBufferSample<Q5PositionSampleData, Q5HeapAllocator>;
template class Q5VertexBufferSample<Q5NormalSampleData, Q5HeapAllocator>;

void Q5VertexBufferSample_RegisterTypes() {
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration([] {
        MetaClassDescription_Typed<Q5PositionSample>::GetMetaClassDescription();
        MetaClassDescription_Typed<Q5NormalSample>::GetMetaClassDescription();
    });
}
