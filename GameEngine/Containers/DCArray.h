// The engine's dynamic array as a registered container: DCArrayNM's storage
// rules plus the container interface and the meta operations (serialized as a
// 32-bit count followed by the elements; reading appends).
#pragma once

#include "Containers/ContainerBulk.h"
#include "Containers/ContainerInterface.h"
#include "Containers/ContainerMeta.h"
#include "Containers/DCArrayNM.h"

template <class T>
class DCArray : public ContainerInterface, public DCArrayNM<T> {
public:
    DCArray() = default;
    DCArray(const DCArray&) = default;
    DCArray& operator=(const DCArray&) = default;

    using DCArrayNM<T>::GetSize;

    // ContainerInterface
    MetaClassDescription* GetContainerDataClassDescription() const override { return ContainerMeta::DescOf<T>(); }
    int GetNumberOfElements() const override { return GetSize(); }
    String GetElementName(int i) const override { return i >= 0 && i < GetSize() ? ContainerMeta::IndexName(i) : String(); }
    void* GetElement(int i) override { return DCArrayNM<T>::GetElement(i); }
    void RemoveElement(int i) override { this->Remove(i); }
    void AddElement(int, const void*, const void* value, MetaClassDescription* type) override;
    void SetElement(int i, const void*, const void* value, MetaClassDescription* type) override;

    // Equal counts and equal elements, compared by the element type's Equivalence.
    static bool Equivalent(const DCArray& a, const DCArray& b);

    static MetaOpResult MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                const MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_ToString(void* obj, const MetaClassDescription*,
                                               const MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_FromString(void* obj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* userData);
    static void InternalGetMetaClassDescription(MetaClassDescription* desc);

private:
    MetaOpResult SerializeBulk(MetaStream* stream, bool reading, int count);
};

template <class T>
struct MetaTypeName<DCArray<T>> {
    static String Get() { return "DCArray<" + MetaTypeName<T>::Get() + ">"; }
};

template <class T>
struct MetaCopyable<DCArray<T>> : MetaCopyable<T> {};

// Elements that cannot be copied are only added default-built.
template <class T>
void DCArray<T>::AddElement(int, const void*, const void* value, MetaClassDescription* type) {
    if (!value) { this->Push_Back(); return; }
    if constexpr (std::is_copy_constructible_v<T>)
        if (const T* v = ContainerMeta::ValueOfType<T>(value, type)) this->Push_Back(*v);
}

template <class T>
void DCArray<T>::SetElement(int i, const void*, const void* value, MetaClassDescription* type) {
    if constexpr (std::is_copy_assignable_v<T>) {
        const T* v = ContainerMeta::ValueOfType<T>(value, type);
        if (v && i >= 0 && i < GetSize()) (*this)[i] = *v;
    }
}

template <class T>
bool DCArray<T>::Equivalent(const DCArray& a, const DCArray& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (!ContainerMeta::Equivalent(a[i], b[i])) return false;
    return true;
}

template <class T>
MetaOpResult DCArray<T>::MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                 const MetaMemberDescription*, void* userData) {
    auto& a = *static_cast<DCArray*>(obj);
    auto* stream = static_cast<MetaStream*>(userData);
    const bool reading = ContainerMeta::IsReading(stream);
    int count = reading ? 0 : a.GetSize();
    if (!ContainerMeta::SerializeCount(stream, count, desc, ContainerMeta::DescOf<T>())) return eMetaOp_Fail;
    if (count == 0) return eMetaOp_Succeed;
    if constexpr (kContainerBulkSerialize<T>) return a.SerializeBulk(stream, reading, count);
    if (!reading) {
        // Every element is written after a failure too, so the count stays true.
        bool ok = true;
        for (T& e : a) ok = ContainerMeta::SerializeElement(stream, e) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    if ((int64_t)count * (int64_t)sizeof(T) <= ContainerMeta::kMaxReserveBytes) a.Resize(count);
    for (int i = 0; i < count; ++i)
        if (!ContainerMeta::SerializeElement(stream, a.Push_Back())) return eMetaOp_Fail;
    return eMetaOp_Succeed;
}

// Element 0 goes through its type, which records the type's version in the
// stream; the rest are the element bytes themselves, moved in one go.
template <class T>
MetaOpResult DCArray<T>::SerializeBulk(MetaStream* stream, bool reading, int count) {
    const int first = reading ? GetSize() : 0;
    if (reading) {
        if (!ContainerMeta::CheckCount(stream, count - 1, (int)sizeof(T), ContainerMeta::DescOf<DCArray>()))
            return eMetaOp_Fail;
        this->AllocateElements(first + count);
    }
    T* data = this->GetData() + first;
    if (ContainerMeta::SerializeElement(stream, data[0]) && ContainerBulkSerialize(stream, data + 1, count - 1))
        return eMetaOp_Succeed;
    if (reading) this->Clear(first);
    return eMetaOp_Fail;
}

template <class T>
MetaOpResult DCArray<T>::MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                   const MetaMemberDescription*, void*) {
    bool ok = true;
    for (T& e : *static_cast<DCArray*>(obj)) ok = ContainerMeta::ObjectState(e) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class T>
MetaOpResult DCArray<T>::MetaOperation_ToString(void* obj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* userData) {
    auto* out = static_cast<String*>(userData);
    if (!out) return eMetaOp_Fail;
    out->clear();
    for (const T& e : *static_cast<DCArray*>(obj)) ContainerMeta::AppendListText(*out, ContainerMeta::Text(e));
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult DCArray<T>::MetaOperation_FromString(void* obj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void* userData) {
    auto* text = static_cast<const String*>(userData);
    if (!text) return eMetaOp_Fail;
    auto& a = *static_cast<DCArray*>(obj);
    a.Clear();
    bool ok = true;
    for (const String& part : ContainerMeta::SplitList(*text))
        ok = PerformMeta_FromString(a.Push_Back(), part) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class T>
void DCArray<T>::InternalGetMetaClassDescription(MetaClassDescription* desc) {
    desc->mFlags |= MetaFlag_ContainerType;
    MetaAddBaseClass<DCArray, ContainerInterface>(desc);
    META_MEMBER(desc, DCArray, mSize);
    META_MEMBER(desc, DCArray, mCapacity);
    desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &MetaOperation_ObjectState);
    desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<DCArray>);
    desc->InstallSpecializedMetaOperation(eMetaOpFromString, &MetaOperation_FromString);
    desc->InstallSpecializedMetaOperation(eMetaOpToString, &MetaOperation_ToString);
}
