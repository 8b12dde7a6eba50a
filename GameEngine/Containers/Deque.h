// The double-ended queue as a registered container (constructed empty);
// serialized as a 32-bit count, then the elements front to back.
#pragma once

#include <deque>
#include <iterator>

#include "Containers/ContainerInterface.h"
#include "Containers/ContainerMeta.h"

template <class T>
class Deque : public ContainerInterface, public std::deque<T> {
public:
    using std::deque<T>::deque;

    // ContainerInterface
    MetaClassDescription* GetContainerDataClassDescription() const override { return ContainerMeta::DescOf<T>(); }
    int GetNumberOfElements() const override { return (int)this->size(); }
    String GetElementName(int i) const override { return InRange(i) ? ContainerMeta::IndexName(i) : String(); }
    void* GetElement(int i) override { return InRange(i) ? &(*this)[(size_t)i] : nullptr; }
    void RemoveElement(int i) override { if (InRange(i)) this->erase(this->begin() + i); }
    void AddElement(int, const void*, const void* value, MetaClassDescription* type) override {
        if (!value) this->emplace_back();
        else if (const T* v = ContainerMeta::ValueOfType<T>(value, type)) this->push_back(*v);
    }
    void SetElement(int i, const void*, const void* value, MetaClassDescription* type) override {
        const T* v = ContainerMeta::ValueOfType<T>(value, type);
        if (v && InRange(i)) (*this)[(size_t)i] = *v;
    }

    static bool Equivalent(const Deque& a, const Deque& b) { return ContainerMeta::SequenceEquivalent(a, b); }
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        desc->mFlags |= MetaFlag_ContainerType;
        MetaAddBaseClass<Deque, ContainerInterface>(desc);
        desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ContainerMeta::SequenceSerialize<Deque>);
        desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &ContainerMeta::SequenceObjectState<Deque>);
        desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<Deque>);
    }

private:
    bool InRange(int i) const { return i >= 0 && i < (int)this->size(); }
};

template <class T>
struct MetaTypeName<Deque<T>> {
    static String Get() { return "Deque<" + MetaTypeName<T>::Get() + ">"; }
};
