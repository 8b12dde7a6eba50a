// What the container families' meta operations share: element descriptions,
// element names, the element count in streams, and the per-element
// operations run through each element type's own description.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/String.h"
#include "ObjectModel/IntrinsicTypes.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"

class MetaStream;

namespace ContainerMeta {

template <class T>
MetaClassDescription* DescOf() { return MetaClassDescription_Typed<T>::GetMetaClassDescription(); }

// The element name of an array slot: its decimal index.
String IndexName(int index);

bool IsReading(const MetaStream* stream);
// Whether a reading stream still holds count elements of at least minBytes
// each; when not, the stream is marked corrupt and the type reported.
bool CheckCount(MetaStream* stream, int count, int minBytes, const MetaClassDescription* containerDesc);
// Writes the count, or reads it and checks it against what the stream holds
// (elements of a type that is never serialized take no bytes).
bool SerializeCount(MetaStream* stream, int& count, const MetaClassDescription* containerDesc,
                    const MetaClassDescription* elementDesc);
// Reading reserves room for a stored count up front only up to this size;
// beyond it the container grows as the elements arrive.
constexpr int64_t kMaxReserveBytes = 64 << 20;

template <class T>
bool SerializeElement(MetaStream* stream, T& element) { return PerformMetaSerialize(stream, &element); }

template <class T>
bool Equivalent(const T& a, const T& b) { return PerformMeta_Equivalence(DescOf<T>(), &a, &b); }

template <class T>
bool ObjectState(T& element) {
    return PerformMetaOperation(&element, DescOf<T>(), nullptr, eMetaOpObjectState, &Meta::MetaOperation_ObjectState,
                                nullptr) != eMetaOp_Fail;
}

template <class T>
String Text(const T& element) {
    String out;
    PerformMeta_ToString(&element, DescOf<T>(), out);
    return out;
}

// A value handed through the container interface, when it is a T.
template <class T>
const T* ValueOfType(const void* value, const MetaClassDescription* type) {
    return value && type == DescOf<T>() ? static_cast<const T*>(value) : nullptr;
}

// The Equivalence operation of a container whose == compares element-wise.
template <class C>
MetaOpResult EquivalenceOp(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* userData) {
    auto* info = static_cast<Meta::Equivalence*>(userData);
    if (!info || !info->mpOther) return eMetaOp_Fail;
    info->mbEqual = C::Equivalent(*static_cast<const C*>(obj), *static_cast<const C*>(info->mpOther));
    return eMetaOp_Succeed;
}

// The text form of a container: the elements' texts joined by ", ".
void AppendListText(String& out, const String& element);
// Splits "a, b, c" at commas, trimming the blanks around each part; "" has no parts.
std::vector<String> SplitList(const String& text);

}  // namespace ContainerMeta

// Standard sequences (deque, list): a 32-bit count, then the elements in
// order; reading appends.
namespace ContainerMeta {

template <class C>
MetaOpResult SequenceSerialize(void* obj, const MetaClassDescription* desc, const MetaMemberDescription*,
                               void* userData) {
    auto& c = *static_cast<C*>(obj);
    auto* stream = static_cast<MetaStream*>(userData);
    int count = (int)c.size();
    if (!SerializeCount(stream, count, desc, DescOf<typename C::value_type>())) return eMetaOp_Fail;
    if (!IsReading(stream)) {
        bool ok = true;
        for (auto& e : c) ok = SerializeElement(stream, e) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    for (int i = 0; i < count; ++i)
        if (!SerializeElement(stream, c.emplace_back())) return eMetaOp_Fail;
    return eMetaOp_Succeed;
}

template <class C>
MetaOpResult SequenceObjectState(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    bool ok = true;
    for (auto& e : *static_cast<C*>(obj)) ok = ObjectState(e) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class C>
bool SequenceEquivalent(const C& a, const C& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (!Equivalent(*ia, *ib)) return false;
    return true;
}

}  // namespace ContainerMeta
