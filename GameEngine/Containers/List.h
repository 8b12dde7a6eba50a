// The doubly linked list of values: registered with its meta operations
// (a 32-bit count, then the elements in order) but without the container
// interface.
#pragma once

#include <list>

#include "Containers/ContainerMeta.h"

template <class T>
class List : public std::list<T> {
public:
    using std::list<T>::list;

    static bool Equivalent(const List& a, const List& b) { return ContainerMeta::SequenceEquivalent(a, b); }
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ContainerMeta::SequenceSerialize<List>);
        desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &ContainerMeta::SequenceObjectState<List>);
        desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<List>);
    }
};

template <class T>
struct MetaTypeName<List<T>> {
    static String Get() { return "List<" + MetaTypeName<T>::Get() + ">"; }
};
