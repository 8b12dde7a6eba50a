// The ordered set with unique keys as a registered container; serialized as a
// 32-bit count, then the elements in set order.
#pragma once

#include <iterator>
#include <set>
#include <utility>

#include "Containers/ContainerInterface.h"
#include "Containers/ContainerMeta.h"

template <class T, class Less = std::less<T>>
class Set : public ContainerInterface, public std::set<T, Less> {
public:
    using std::set<T, Less>::set;

    bool Contains(const T& value) const { return this->find(value) != this->end(); }

    // ContainerInterface. Elements are addressed by their place in set order;
    // changing one moves it to its new place.
    MetaClassDescription* GetContainerDataClassDescription() const override { return ContainerMeta::DescOf<T>(); }
    int GetNumberOfElements() const override { return (int)this->size(); }
    String GetElementName(int i) const override { return Entry(i) ? ContainerMeta::IndexName(i) : String(); }
    void* GetElement(int i) override { return const_cast<T*>(Entry(i)); }
    void RemoveElement(int i) override {
        if (Entry(i)) this->erase(std::next(this->begin(), i));
    }
    void AddElement(int, const void*, const void* value, MetaClassDescription* type) override {
        if (!value) this->insert(T{});
        else if (const T* v = ContainerMeta::ValueOfType<T>(value, type)) this->insert(*v);
    }
    void SetElement(int i, const void*, const void* value, MetaClassDescription* type) override {
        const T* v = ContainerMeta::ValueOfType<T>(value, type);
        if (!v || !Entry(i)) return;
        T copy(*v);  // value may be the element being replaced
        this->erase(std::next(this->begin(), i));
        this->insert(std::move(copy));
    }

    static bool Equivalent(const Set& a, const Set& b);
    static MetaOpResult MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                const MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* desc);

private:
    const T* Entry(int i) const { return i >= 0 && i < (int)this->size() ? &*std::next(this->begin(), i) : nullptr; }
};

template <class T>
struct MetaTypeName<Set<T, std::less<T>>> {
    static String Get() { return "Set<" + MetaTypeName<T>::Get() + ">"; }
};

template <class T, class Less>
bool Set<T, Less>::Equivalent(const Set& a, const Set& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (!ContainerMeta::Equivalent(*ia, *ib)) return false;
    return true;
}

template <class T, class Less>
MetaOpResult Set<T, Less>::MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                   const MetaMemberDescription*, void* userData) {
    auto& set = *static_cast<Set*>(obj);
    auto* stream = static_cast<MetaStream*>(userData);
    int count = (int)set.size();
    if (!ContainerMeta::SerializeCount(stream, count, desc, ContainerMeta::DescOf<T>())) return eMetaOp_Fail;
    if (!ContainerMeta::IsReading(stream)) {
        bool ok = true;
        for (const T& e : set) {
            T copy(e);  // set elements are const; serializing takes a mutable value
            ok = ContainerMeta::SerializeElement(stream, copy) && ok;
        }
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    for (int i = 0; i < count; ++i) {
        T e{};
        if (!ContainerMeta::SerializeElement(stream, e)) return eMetaOp_Fail;
        set.insert(std::move(e));
    }
    return eMetaOp_Succeed;
}

template <class T, class Less>
MetaOpResult Set<T, Less>::MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void*) {
    bool ok = true;
    for (const T& e : *static_cast<Set*>(obj)) {
        T copy(e);
        ok = ContainerMeta::ObjectState(copy) && ok;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class T, class Less>
void Set<T, Less>::InternalGetMetaClassDescription(MetaClassDescription* desc) {
    desc->mFlags |= MetaFlag_ContainerType;
    MetaAddBaseClass<Set, ContainerInterface>(desc);
    desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &MetaOperation_ObjectState);
    desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<Set>);
}
