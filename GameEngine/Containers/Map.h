// Ordered maps as registered containers: Map (unique keys) and MultiMap.
// Serialized as a 32-bit count, then each key followed by its value, in key
// order. Element names are the keys' texts.
#pragma once

#include <iterator>
#include <map>
#include <utility>

#include "Containers/ContainerInterface.h"
#include "Containers/ContainerMeta.h"

// The container interface and meta operations both map kinds share. The
// interface passes keys as their text, converted with the key type's FromString.
template <class Base>
class MapContainer : public ContainerInterface, public Base {
public:
    using key_type = typename Base::key_type;
    using mapped_type = typename Base::mapped_type;
    using Base::Base;

    // Null when the key is absent (the first of equal keys for a MultiMap).
    mapped_type* ValueAtKey(const key_type& key) {
        auto it = this->lower_bound(key);
        return it == this->end() || this->key_comp()(key, it->first) ? nullptr : &it->second;
    }
    const mapped_type* ValueAtKey(const key_type& key) const {
        return const_cast<MapContainer*>(this)->ValueAtKey(key);
    }
    void Erase(const key_type& key) { this->erase(key); }
    // Deletes every value (they are pointers), then empties the map.
    void clear_and_delete_second() {
        for (auto& entry : *this) delete entry.second;
        this->clear();
    }

    // ContainerInterface
    MetaClassDescription* GetContainerDataClassDescription() const override {
        return ContainerMeta::DescOf<mapped_type>();
    }
    int GetNumberOfElements() const override { return (int)this->size(); }
    String GetElementName(int i) const override {
        const auto* e = Entry(i);
        return e ? ContainerMeta::Text(e->first) : String();
    }
    void* GetElement(int i) override {
        auto* e = const_cast<typename Base::value_type*>(Entry(i));
        return e ? &e->second : nullptr;
    }
    bool KeyedContainer() const override { return true; }
    const void* GetKey(int i) const override {
        const auto* e = Entry(i);
        return e ? &e->first : nullptr;
    }
    void RemoveElement(int i) override {
        if (i >= 0 && i < (int)this->size()) this->erase(std::next(this->begin(), i));
    }
    void AddElement(int, const void* keyText, const void* value, MetaClassDescription* type) override;
    void SetElement(int i, const void* keyText, const void* value, MetaClassDescription* type) override;

    static bool Equivalent(const MapContainer& a, const MapContainer& b);
    static MetaOpResult MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                const MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void*);

protected:
    static void DescribeMap(MetaClassDescription* desc);

private:
    const typename Base::value_type* Entry(int i) const {
        return i >= 0 && i < (int)this->size() ? &*std::next(this->begin(), i) : nullptr;
    }
    void Put(const key_type& key, mapped_type value);
};

template <class K, class V, class Less = std::less<K>>
class Map : public MapContainer<std::map<K, V, Less>> {
public:
    using MapContainer<std::map<K, V, Less>>::MapContainer;
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        MapContainer<std::map<K, V, Less>>::DescribeMap(desc);
        MetaAddBaseClass<Map, ContainerInterface>(desc);
    }
};

template <class K, class V, class Less = std::less<K>>
class MultiMap : public MapContainer<std::multimap<K, V, Less>> {
public:
    using MapContainer<std::multimap<K, V, Less>>::MapContainer;
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        MapContainer<std::multimap<K, V, Less>>::DescribeMap(desc);
        MetaAddBaseClass<MultiMap, ContainerInterface>(desc);
    }
};

template <class K, class V>
struct MetaTypeName<Map<K, V, std::less<K>>> {
    static String Get() { return "Map<" + MetaTypeName<K>::Get() + "," + MetaTypeName<V>::Get() + ">"; }
};
template <class K, class V>
struct MetaTypeName<MultiMap<K, V, std::less<K>>> {
    static String Get() { return "MultiMap<" + MetaTypeName<K>::Get() + "," + MetaTypeName<V>::Get() + ">"; }
};

// Map replaces the value under an existing key; MultiMap adds another entry.
template <class Base>
void MapContainer<Base>::Put(const key_type& key, mapped_type value) {
    if constexpr (requires(Base& m) { m.insert_or_assign(key, std::move(value)); })
        this->insert_or_assign(key, std::move(value));
    else
        this->emplace(key, std::move(value));
}

template <class Base>
void MapContainer<Base>::AddElement(int, const void* keyText, const void* value, MetaClassDescription* type) {
    if (!keyText) return;
    key_type key{};
    if (!PerformMeta_FromString(key, *static_cast<const String*>(keyText))) return;
    if (!value) Put(key, mapped_type{});
    else if (const mapped_type* v = ContainerMeta::ValueOfType<mapped_type>(value, type)) Put(key, *v);
}

template <class Base>
void MapContainer<Base>::SetElement(int i, const void* keyText, const void* value, MetaClassDescription* type) {
    if (keyText) { AddElement(i, keyText, value, type); return; }
    const mapped_type* v = ContainerMeta::ValueOfType<mapped_type>(value, type);
    if (v && i >= 0 && i < (int)this->size()) std::next(this->begin(), i)->second = *v;
}

template <class Base>
bool MapContainer<Base>::Equivalent(const MapContainer& a, const MapContainer& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (!ContainerMeta::Equivalent(ia->first, ib->first) || !ContainerMeta::Equivalent(ia->second, ib->second))
            return false;
    return true;
}

template <class Base>
MetaOpResult MapContainer<Base>::MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                         const MetaMemberDescription*, void* userData) {
    auto& m = *static_cast<MapContainer*>(obj);
    auto* stream = static_cast<MetaStream*>(userData);
    int count = (int)m.size();
    if (!ContainerMeta::SerializeCount(stream, count, desc, nullptr)) return eMetaOp_Fail;
    if (!ContainerMeta::IsReading(stream)) {
        bool ok = true;
        for (auto& entry : m) {
            key_type key = entry.first;
            ok = ContainerMeta::SerializeElement(stream, key) && ok;
            ok = ContainerMeta::SerializeElement(stream, entry.second) && ok;
        }
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    for (int i = 0; i < count; ++i) {
        key_type key{};
        mapped_type value{};
        if (!ContainerMeta::SerializeElement(stream, key) || !ContainerMeta::SerializeElement(stream, value))
            return eMetaOp_Fail;
        m.Put(key, std::move(value));
    }
    return eMetaOp_Succeed;
}

template <class Base>
MetaOpResult MapContainer<Base>::MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                           const MetaMemberDescription*, void*) {
    bool ok = true;
    for (auto& entry : *static_cast<MapContainer*>(obj)) {
        key_type key = entry.first;
        ok = ContainerMeta::ObjectState(key) && ok;
        ok = ContainerMeta::ObjectState(entry.second) && ok;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class Base>
void MapContainer<Base>::DescribeMap(MetaClassDescription* desc) {
    desc->mFlags |= MetaFlag_ContainerType;
    desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &MetaOperation_ObjectState);
    desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<MapContainer>);
}
