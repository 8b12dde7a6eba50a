// A fixed array of N elements as a registered container. Its description has
// no members; it serializes its N elements in order, with no count.
#pragma once

#include <cassert>

#include "Containers/ContainerInterface.h"
#include "Containers/ContainerMeta.h"

template <class T, int N>
class SArray : public ContainerInterface {
public:
    static_assert(N > 0);

    T& operator[](int i) { assert(i >= 0 && i < N); return mData[i]; }
    const T& operator[](int i) const { assert(i >= 0 && i < N); return mData[i]; }
    static constexpr int GetSize() { return N; }
    T* begin() { return mData; }
    T* end() { return mData + N; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + N; }

    // ContainerInterface. The size is fixed: adding and removing do nothing.
    MetaClassDescription* GetContainerDataClassDescription() const override { return ContainerMeta::DescOf<T>(); }
    int GetNumberOfElements() const override { return N; }
    String GetElementName(int i) const override { return i >= 0 && i < N ? ContainerMeta::IndexName(i) : String(); }
    void* GetElement(int i) override { return i >= 0 && i < N ? &mData[i] : nullptr; }
    void RemoveElement(int) override {}
    void AddElement(int, const void*, const void*, MetaClassDescription*) override {}
    void SetElement(int i, const void*, const void* value, MetaClassDescription* type) override {
        const T* v = ContainerMeta::ValueOfType<T>(value, type);
        if (v && i >= 0 && i < N) mData[i] = *v;
    }

    static bool Equivalent(const SArray& a, const SArray& b) {
        for (int i = 0; i < N; ++i)
            if (!ContainerMeta::Equivalent(a.mData[i], b.mData[i])) return false;
        return true;
    }
    static MetaOpResult MetaOperation_Serialize(void* obj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* userData) {
        auto& a = *static_cast<SArray*>(obj);
        bool ok = true;
        for (T& e : a) ok = ContainerMeta::SerializeElement(static_cast<MetaStream*>(userData), e) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        desc->mFlags |= MetaFlag_ContainerType;
        desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
        desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &ContainerMeta::SequenceObjectState<SArray>);
        desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<SArray>);
    }

private:
    T mData[N] = {};
};

template <class T, int N>
struct MetaTypeName<SArray<T, N>> {
    static String Get() { return "SArray<" + MetaTypeName<T>::Get() + "," + String(N) + ">"; }
};
